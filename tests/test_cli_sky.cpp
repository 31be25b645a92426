// quorvel-tick's sky of date (--of-date, --latitude), run as a process and read back
// as an observer reads it, against the independent computation of SkyReference.h.

#include "SkyReference.h"
#include "ToolCopy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What an observer may expect of the printed values (rounding included).
constexpr double kSiderealToleranceSeconds = 0.1;
constexpr double kHourAngleToleranceSeconds = 1.0;
constexpr double kDialToleranceMinutes = 1.0;
constexpr double kDistanceToleranceArcmin = 0.02;
constexpr double kAltitudeToleranceDegrees = 0.06; // a tenth, rounded

TickRun RunTick(const QStringList& arguments)
{
    const ToolCopy tool;
    return tool.Run(arguments);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The value after `prefix` in `line`, which must start with it.
std::optional<std::string> After(const std::string& line, const std::string& prefix)
{
    if (line.rfind(prefix, 0) != 0)
        return std::nullopt;
    return line.substr(prefix.size());
}

// "hh:mm:ss" or "hh:mm:ss<sep>d" to hours.
double ClockHours(const std::string& text, char separator)
{
    int h = 0, m = 0, s = 0, tenths = 0;
    char sep = 0;
    const int read = std::sscanf(text.c_str(), "%2d:%2d:%2d%c%1d", &h, &m, &s, &sep, &tenths);
    EXPECT_TRUE(read == 3 || (read == 5 && sep == separator)) << text;
    return h + m / 60.0 + (s + tenths / 10.0) / 3600;
}

// "4 h 05" to hours of the dial; the top is 12, as on the drawing ("12 h 06").
double DialHours(const std::string& text)
{
    int h = -1, m = -1;
    EXPECT_EQ(std::sscanf(text.c_str(), "%d h %2d", &h, &m), 2) << text;
    EXPECT_EQ(text.size(), std::to_string(h).size() + 5) << "minutes not on two digits: " << text;
    EXPECT_TRUE(h >= 1 && h <= 12) << text;
    return h + m / 60.0;
}

// "37,15′" to arc minutes.
double Arcminutes(const std::string& text, char separator)
{
    const std::size_t at = text.find(separator);
    EXPECT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.size(), at + 3 + std::string("′").size()) << "not two decimals and a prime: " << text;
    EXPECT_EQ(text.substr(at + 3), "′") << text;
    return std::stoi(text.substr(0, at)) + std::stoi(text.substr(at + 1, 2)) / 100.0;
}

// "48,9°" to degrees, and the note after it, if any.
double AltitudeDegrees(const std::string& text, char separator, std::string& note)
{
    const std::size_t degree = text.find("°");
    EXPECT_NE(degree, std::string::npos) << text;
    std::string number = text.substr(0, degree);
    EXPECT_EQ(number.find(separator), number.size() - 2) << "not one decimal: " << text;
    number[number.size() - 2] = '.';
    note = text.substr(degree + std::string("°").size());
    return std::stod(number);
}

double WrappedDifference(double a, double b, double period)
{
    return std::remainder(a - b, period);
}

// The window's five choices as the tool's options give them.
struct Choices {
    const char* zone;    // item text
    const char* summer;  // item text
    const char* degrees; // as typed
    const char* minutes;
    const char* side;
};

struct SkyRun {
    const char* site;
    ReferenceClock local;
    Choices choices;
    double eastLongitude; // what the choices mean, degrees
    const char* latitude; // option value, nullptr for --of-date alone
    const char* locale;   // the decimal separator follows it
    const ReferenceStar* star;
};

// Degrees and arc minutes.
constexpr double Deg(double degrees, double minutes)
{
    return degrees + minutes / 60;
}

const ReferenceStar* const kNorth = &kReferencePolaris;
const ReferenceStar* const kSouth = &kReferenceSigmaOct;

const SkyRun kRuns[] = {
    {"Paris", {2021, 2, 15, 21, 30, 15}, {"+1", "+0", "2", "20", "est"}, Deg(2, 20), nullptr, "fr_FR", kNorth},
    {"Paris, 00:30", {2023, 7, 1, 0, 30, 0}, {"+1", "+1", "2", "20", "est"}, Deg(2, 20), "48.85", "fr_FR", kNorth},
    {"New York", {2024, 7, 4, 20, 15, 30}, {"-5", "+1", "73", "59", "ouest"}, -Deg(73, 59), "40.71", "en_US", kNorth},
    {"Honolulu", {2024, 12, 31, 23, 59, 59}, {"-10", "+0", "157", "51", "ouest"}, -Deg(157, 51), nullptr, "C", kNorth},
    {"Fiji", {2026, 1, 10, 3, 15, 0}, {"+12", "+0", "178", "45", "est"}, Deg(178, 45), "-18.1", "fr_FR", kSouth},
    {"Sydney", {2031, 9, 21, 23, 59, 59}, {"+10", "+0", "151", "12", "est"}, Deg(151, 12), "-33.87", "en_AU", kSouth},
    {"Cape Town", {2035, 3, 21, 19, 0, 0}, {"+2", "+0", "18", "25", "est"}, Deg(18, 25), "-33.92", "es_ES", kSouth},
    {"Oslo", {2040, 3, 20, 4, 0, 0}, {"+1", "+0", "10", "45", "est"}, Deg(10, 45), "59.91", "nb_NO", kNorth},
    // The last second of days that end with a leap second: the day is still read as
    // 86,400 s of UT1 (the reference's calendar arithmetic), not ERFA's longer UTC day.
    {"leap second 2016", {2016, 12, 31, 23, 59, 59}, {"+0", "+0", "180", "0", "ouest"}, -180, nullptr, "fr_FR", kNorth},
    {"leap second 2015",
     {2015, 6, 30, 23, 59, 59},
     {"+0", "+0", "2", "20", "est"},
     Deg(2, 20),
     "48.85",
     "fr_FR",
     kNorth},
    {"leap second 1972", {1972, 6, 30, 23, 59, 59}, {"+0", "+0", "70", "0", "ouest"}, -70, nullptr, "C", kNorth},
};

QString AtOption(const ReferenceClock& c)
{
    char text[40];
    std::snprintf(text, sizeof text, "--at=%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return QString::fromLatin1(text);
}

int OffsetHours(const SkyRun& r)
{
    return std::stoi(r.choices.zone) + std::stoi(r.choices.summer);
}

TEST(QuorvelTickOfDate, PrintsTheSkyOfDateAfterTheSixLinesAgreeingWithAnIndependentComputation)
{
    for (const SkyRun& r : kRuns) {
        SCOPED_TRACE(r.site);
        QStringList arguments = {AtOption(r.local),
                                 QStringLiteral("--locale=%1").arg(r.locale),
                                 QStringLiteral("--zone=%1").arg(r.choices.zone),
                                 QStringLiteral("--summer=%1").arg(r.choices.summer),
                                 QStringLiteral("--degrees=%1").arg(r.choices.degrees),
                                 QStringLiteral("--minutes=%1").arg(r.choices.minutes),
                                 QStringLiteral("--side=%1").arg(r.choices.side)};
        std::optional<double> latitude;
        if (r.latitude) {
            arguments << QStringLiteral("--latitude=%1").arg(r.latitude); // implies --of-date
            latitude = std::stod(r.latitude);
        } else {
            arguments << QStringLiteral("--of-date");
        }
        const TickRun run = RunTick(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), latitude ? 13u : 12u) << run.out;

        // The six lines are those of the tool without the sky.
        QStringList plain = arguments;
        plain.removeLast();
        const TickRun six = RunTick(plain);
        EXPECT_EQ(run.out.substr(0, six.out.size()), six.out);

        const char separator = QLocale(QString::fromLatin1(r.locale)).decimalPoint().at(0).toLatin1();
        const ReferenceSky expected = ReferenceSkyOf(*r.star, r.local, OffsetHours(r), r.eastLongitude, latitude);

        const auto mean = After(lines[6], "temps sidéral local moyen : ");
        const auto apparent = After(lines[7], "temps sidéral local vrai : ");
        const auto star = After(lines[8], "étoile polaire : ");
        const auto hourAngle = After(lines[9], "angle horaire du jour : ");
        const auto dial = After(lines[10], "réticule : ");
        const auto distance = After(lines[11], "distance polaire : ");
        ASSERT_TRUE(mean && apparent && star && hourAngle && dial && distance) << run.out;

        EXPECT_EQ(mean->size(), 10u) << *mean;
        EXPECT_NEAR(WrappedDifference(ClockHours(*mean, separator), expected.meanHours, 24) * 3600, 0,
                    kSiderealToleranceSeconds);
        EXPECT_NEAR(WrappedDifference(ClockHours(*apparent, separator), expected.apparentHours, 24) * 3600, 0,
                    kSiderealToleranceSeconds);
        EXPECT_EQ(*star, r.star->name);
        EXPECT_EQ(hourAngle->size(), 8u) << *hourAngle;
        EXPECT_NEAR(WrappedDifference(ClockHours(*hourAngle, separator), expected.hourAngleHours, 24) * 3600, 0,
                    kHourAngleToleranceSeconds);
        EXPECT_NEAR(WrappedDifference(DialHours(*dial), expected.dialHours, 12) * 60, 0, kDialToleranceMinutes);
        EXPECT_NEAR(Arcminutes(*distance, separator), expected.polarDistanceArcmin, kDistanceToleranceArcmin);
        if (latitude) {
            const auto altitude = After(lines[12], "hauteur : ");
            ASSERT_TRUE(altitude) << run.out;
            std::string note;
            EXPECT_NEAR(AltitudeDegrees(*altitude, separator, note), expected.altitudeDegrees,
                        kAltitudeToleranceDegrees);
            const char* expectedNote = expected.altitudeDegrees < 0   ? " (sous l'horizon)"
                                       : expected.altitudeDegrees < 5 ? " (réfraction incertaine)"
                                                                      : "";
            EXPECT_EQ(note, expectedNote) << *altitude;
        }
    }
}

TEST(QuorvelTickOfDate, TheAltitudeLineWarnsNearAndBelowTheHorizon)
{
    // Near the horizon the refraction models part (ERFA caps its own, the reference
    // inverts A tan z + B tan^3 z exactly): only the side of 0 and 5 degrees and a
    // degree of agreement are asked; that is what the notes are for.
    struct Case {
        const char* site;
        ReferenceClock local;
        const char* latitude;
        double eastLongitude;
        const ReferenceStar* star;
        const char* note;
    };
    const Case cases[] = {
        {"Quito", {2026, 3, 1, 21, 0, 0}, "2.5", 0, kNorth, " (réfraction incertaine)"},
        {"equator, south", {2026, 3, 1, 21, 0, 0}, "-0.2", 0, kSouth, " (sous l'horizon)"},
        {"Lyon", {2026, 3, 1, 21, 0, 0}, "45.76", 0, kNorth, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        const TickRun run = RunTick({AtOption(c.local), "--locale=fr_FR", "--zone=+0", "--summer=+0", "--degrees=0",
                                     "--minutes=0", "--side=est", QStringLiteral("--latitude=%1").arg(c.latitude)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 13u) << run.out;
        const auto altitude = After(lines[12], "hauteur : ");
        ASSERT_TRUE(altitude) << run.out;
        std::string note;
        const double degrees = AltitudeDegrees(*altitude, ',', note);
        EXPECT_EQ(note, c.note) << *altitude;
        const ReferenceSky expected = ReferenceSkyOf(*c.star, c.local, 0, c.eastLongitude, std::stod(c.latitude));
        EXPECT_NEAR(degrees, expected.altitudeDegrees, 1.0);
    }
}

TEST(QuorvelTickOfDate, OnADayEndingWithALeapSecondTheSiderealTimesDoNotLagBehind)
{
    // ERFA's UTC day of 2016-12-31 lasts 86,401 s; read as UT1 it would give
    // 18:43:19,1 and 18:43:18,7, a second behind.
    const TickRun run = RunTick({"--at=2016-12-31T23:59:59", "--locale=fr_FR", "--zone=+0", "--summer=+0",
                                 "--degrees=180", "--minutes=0", "--side=ouest", "--of-date"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 12u) << run.out;
    EXPECT_EQ(lines[6], "temps sidéral local moyen : 18:43:20,1");
    EXPECT_EQ(lines[7], "temps sidéral local vrai : 18:43:19,7");
}

TEST(QuorvelTickOfDate, LatitudePicksTheStarOfItsHemisphere)
{
    struct Case {
        const char* latitude;
        const char* star;
    };
    const Case cases[] = {{"45", "Polaris"},     {"0", "Polaris"},         {"-0", "Polaris"},
                          {"0.0", "Polaris"},    {"-0.5", "σ Octantis"},   {"+12.25", "Polaris"},
                          {"89.999", "Polaris"}, {"-89.999", "σ Octantis"}};
    for (const Case& c : cases) {
        const TickRun run =
            RunTick({"--at=2026-03-01T21:00:00", "--locale=fr_FR", QStringLiteral("--latitude=%1").arg(c.latitude)});
        EXPECT_EQ(run.exitCode, 0) << c.latitude << ": " << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 13u) << c.latitude;
        EXPECT_EQ(lines[8], std::string("étoile polaire : ") + c.star) << c.latitude;
    }
}

TEST(QuorvelTickOfDate, ABadLatitudeIsBadUsageInFrenchWithNothingOnStdout)
{
    const char* const bad[] = {"abc", "90",  "-90", "90.0", "91",  "-180", "48,85", "",     "1e1",
                               "nan", "inf", " 45", "45 ",  "45.", ".5",   "4 5",   "0x10", "--45"};
    for (const char* latitude : bad) {
        const TickRun run =
            RunTick({"--at=2021-02-15T21:30:15", QStringLiteral("--latitude=%1").arg(QString::fromUtf8(latitude))});
        EXPECT_EQ(run.exitCode, 2) << "'" << latitude << "'";
        EXPECT_EQ(run.out, "") << "'" << latitude << "'";
        EXPECT_EQ(run.err, std::string("quorvel-tick : latitude invalide « ") + latitude
                               + " » (attendu des degrés décimaux avec un point, strictement entre -90 et 90, nord "
                                 "positif) ; essayez --help\n");
    }
    // A switch takes no value; the latitude needs one.
    const TickRun valued = RunTick({"--at=2021-02-15T21:30:15", "--of-date=oui"});
    EXPECT_EQ(valued.exitCode, 2);
    EXPECT_EQ(valued.out, "");
    EXPECT_EQ(valued.err, "quorvel-tick : l'option « --of-date » ne prend pas de valeur ; essayez --help\n");
    const TickRun bare = RunTick({"--at=2021-02-15T21:30:15", "--latitude"});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_NE(bare.err.find("« --latitude » attend une valeur"), std::string::npos) << bare.err;
    // Given as the next argument, a southern latitude is taken as a value.
    const TickRun next = RunTick({"--at=2021-02-15T21:30:15", "--latitude", "-33.87"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.out.find("étoile polaire : σ Octantis\n"), std::string::npos) << next.out;
}

TEST(QuorvelTickOfDate, HelpDocumentsBothOptionsInFrench)
{
    TickRun run = RunTick({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Read as one text: the help wraps under 80 columns, its continuation lines
    // indented under the option's column.
    for (std::size_t wrap = run.out.find("\n    "); wrap != std::string::npos; wrap = run.out.find("\n    ", wrap)) {
        const std::size_t words = run.out.find_first_not_of(' ', wrap + 1);
        run.out.replace(wrap, words - wrap, " ");
    }
    const std::size_t ofDate = run.out.find("\n  --of-date  ");
    const std::size_t latitude = run.out.find("\n  --latitude=DEG  ");
    ASSERT_NE(ofDate, std::string::npos) << run.out;
    ASSERT_NE(latitude, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("le temps sidéral local exact et la Polaire de la date sur le réticule", ofDate),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("strictement entre -90 et 90", latitude), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("implique --of-date", latitude), std::string::npos) << run.out;
}

} // namespace
