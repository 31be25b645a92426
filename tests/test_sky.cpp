// The sky of date against an independent computation (SkyReference.h): the CIO-based
// library against the equinox-based reference, over a table of instants and sites
// and at random ones; the mount manual's example; the instant, the longitude, the
// dial and the texts as tables.

#include "ClockFields.h"
#include "ObserverSky.h"
#include "SkyOfDate.h"
#include "SkyReference.h"
#include "SkyTexts.h"
#include "Tick.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr std::int32_t kEast = 0;
constexpr std::int32_t kWest = 1;
constexpr std::int32_t kNoChoice = -1;

// Agreement of the two ways.
constexpr double kTimeToleranceSeconds = 0.1;      // sidereal times and hour angle, seconds of time
constexpr double kDistanceToleranceArcmin = 0.005; // polar distance
constexpr double kDialToleranceHours = 0.1 / 3600; // dial, hours of its own

// Zone and summer as the selector texts "+1", "-12" ...: item index = offset + 12.
TObserverInputs Observer(int zoneHours, int summerHours, int degrees, int minutes, int eastWest)
{
    return TObserverInputs{zoneHours + 12, summerHours, degrees, minutes, eastWest};
}

std::string Describe(const TClockReading& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", r.year, r.month, r.day, r.hour, r.minute,
                  r.second);
    return text;
}

ReferenceClock Clock(const TClockReading& r)
{
    return {r.year, r.month, r.day, r.hour, r.minute, r.second};
}

// Difference of two hour values within +-period/2.
double WrappedDifference(double a, double b, double period)
{
    return std::remainder(a - b, period);
}

// ---------------------------------------------------------------------------------

struct SkyCase {
    const char* site;
    TClockReading local;
    TObserverInputs observer;
    double eastLongitudeDegrees; // what the observer's choices mean
    std::optional<double> latitudeDegrees;
    const ReferenceStar* star; // sigma Octantis: the southern dial
};

constexpr double Degrees(double degrees, double minutes)
{
    return degrees + minutes / 60;
}

const ReferenceStar* const kNorth = &kReferencePolaris;
const ReferenceStar* const kSouth = &kReferenceSigmaOct;
constexpr std::nullopt_t kNoLatitude = std::nullopt;

const SkyCase kSkyCases[] = {
    // The clock's own worked example: no latitude, Polaris without refraction.
    {"Paris, evening", {2021, 2, 15, 21, 30, 15}, Observer(1, 0, 2, 20, kEast), Degrees(2, 20), kNoLatitude, kNorth},
    // Local 00:30 with one hour of zone and one of summer time: 22:30 UT the day before.
    {"Paris, after midnight", {2023, 7, 1, 0, 30, 0}, Observer(1, 1, 2, 20, kEast), Degrees(2, 20), 48.85, kNorth},
    // Local 23:50 in zone -12: 11:50 UT the next day.
    {"zone -12, before midnight", {2024, 4, 5, 23, 50, 0}, Observer(-12, 0, 0, 0, kEast), 0, kNoLatitude, kNorth},
    {"New York", {2024, 7, 4, 20, 15, 30}, Observer(-5, 1, 73, 59, kWest), -Degrees(73, 59), 40.71, kNorth},
    // No east/west choice counts as west, and no zone or summer item as -13 h and -1 h.
    {"no choices", {2024, 7, 4, 20, 15, 30}, {-1, -1, 73, 59, kNoChoice}, -Degrees(73, 59), kNoLatitude, kNorth},
    // Far west, south of the equator: sigma Octantis, the dial turning the other way.
    {"far west, Samoa", {2025, 11, 20, 22, 0, 0}, Observer(-11, 0, 179, 30, kWest), -Degrees(179, 30), -14.3, kSouth},
    {"far east, Fiji", {2026, 1, 10, 3, 15, 0}, Observer(12, 0, 178, 45, kEast), Degrees(178, 45), -18.1, kSouth},
    // Past the leap-second table (ERFA's "dubious year"), one second before midnight.
    {"Sydney, 2031", {2031, 9, 21, 23, 59, 59}, Observer(10, 0, 151, 12, kEast), Degrees(151, 12), -33.87, kSouth},
    {"Oslo, 2040", {2040, 3, 20, 4, 0, 0}, Observer(1, 0, 10, 45, kEast), Degrees(10, 45), 59.91, kNorth},
    // Before UTC existed (the other "dubious year"), a longitude typed past 180 east.
    {"1955, 200 deg east", {1955, 6, 1, 22, 0, 0}, Observer(0, 0, 200, 0, kEast), -160, 21.3, kNorth},
};

TEST(SkyOfDate, AgreesWithTheEquinoxBasedComputation)
{
    for (const SkyCase& c : kSkyCases) {
        SCOPED_TRACE(std::string(c.site) + ", " + Describe(c.local));
        const int offsetHours = c.observer.zoneIndex - 12 + c.observer.summerIndex;
        const ReferenceSky expected =
            ReferenceSkyOf(*c.star, Clock(c.local), offsetHours, c.eastLongitudeDegrees, c.latitudeDegrees);
        const TSkyOfDate sky = SkyOfDateFor(c.local, c.observer, c.latitudeDegrees);

        EXPECT_NEAR(WrappedDifference(sky.sidereal.meanHours, expected.meanHours, 24) * 3600, 0, kTimeToleranceSeconds);
        EXPECT_NEAR(WrappedDifference(sky.sidereal.apparentHours, expected.apparentHours, 24) * 3600, 0,
                    kTimeToleranceSeconds);
        ASSERT_NE(sky.star.star, nullptr);
        EXPECT_STREQ(sky.star.star->name, c.star->name);
        EXPECT_EQ(sky.star.refracted, c.latitudeDegrees.has_value());
        EXPECT_NEAR(WrappedDifference(sky.star.hourAngleHours, expected.hourAngleHours, 24) * 3600, 0,
                    kTimeToleranceSeconds);
        EXPECT_NEAR(sky.star.polarDistanceArcmin, expected.polarDistanceArcmin, kDistanceToleranceArcmin);
        EXPECT_NEAR(WrappedDifference(sky.star.dialHours, expected.dialHours, 12), 0, kDialToleranceHours);
        EXPECT_GE(sky.star.dialHours, 0.0);
        EXPECT_LT(sky.star.dialHours, 12.0);
    }
}

// Any instant and site, drawn at random over 1960 .. 2100, every zone and longitude,
// half of them with a latitude, 15 degrees or more from the equator: lower, the pole
// star stands so low that ERFA's one-step inversion of the refraction model and the
// exact inversion here part by more than the tolerance (0.3 s of hour angle at 5 deg
// altitude), both well inside the model's own error there.
TEST(SkyOfDate, AgreesWithTheEquinoxBasedComputationAtRandomInstantsAndSites)
{
    std::mt19937 random(2006);
    std::uniform_int_distribution<int> year(1960, 2100), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59),
        second(0, 59), zoneItem(-1, 24), summerItem(-1, 1), degrees(0, 179), minutes(0, 59), side(-1, 1),
        withLatitude(0, 1);
    std::uniform_real_distribution<double> latitude(15.0, 85.0);
    for (int i = 0; i < 300; ++i) {
        const TClockReading local{year(random), month(random),  day(random),
                                  hour(random), minute(random), second(random)};
        const TObserverInputs observer{zoneItem(random), summerItem(random), degrees(random), minutes(random),
                                       side(random)};
        std::optional<double> phi;
        if (withLatitude(random))
            phi = (withLatitude(random) ? 1 : -1) * latitude(random);
        SCOPED_TRACE(Describe(local) + " zone item " + std::to_string(observer.zoneIndex) + " summer item "
                     + std::to_string(observer.summerIndex) + " longitude " + std::to_string(observer.degrees) + " "
                     + std::to_string(observer.minutes) + " side " + std::to_string(observer.eastWestIndex)
                     + (phi ? " latitude " + std::to_string(*phi) : ""));

        const double east = (observer.eastWestIndex == 0 ? 1 : -1) * (observer.degrees + observer.minutes / 60.0);
        const bool south = phi && *phi < 0;
        const ReferenceSky expected = ReferenceSkyOf(south ? kReferenceSigmaOct : kReferencePolaris, Clock(local),
                                                     observer.zoneIndex - 12 + observer.summerIndex, east, phi);
        const TSkyOfDate sky = SkyOfDateFor(local, observer, phi);
        ASSERT_NEAR(WrappedDifference(sky.sidereal.meanHours, expected.meanHours, 24) * 3600, 0, kTimeToleranceSeconds);
        ASSERT_NEAR(WrappedDifference(sky.sidereal.apparentHours, expected.apparentHours, 24) * 3600, 0,
                    kTimeToleranceSeconds);
        ASSERT_NEAR(WrappedDifference(sky.star.hourAngleHours, expected.hourAngleHours, 24) * 3600, 0,
                    kTimeToleranceSeconds);
        ASSERT_NEAR(sky.star.polarDistanceArcmin, expected.polarDistanceArcmin, kDistanceToleranceArcmin);
        ASSERT_NEAR(WrappedDifference(sky.star.dialHours, expected.dialHours, 12), 0, kDialToleranceHours);
    }
}

// The universal instant is the displayed universal time, carried into the calendar:
// the displayed hour (unreduced, -14 .. 37) is the sky's hour plus 24 per day moved.
TEST(SkyOfDate, InstantIsTheDisplayedUniversalTimeCarriedIntoTheCalendar)
{
    struct Case {
        TClockReading local;
        TObserverInputs observer;
        TUtcInstant utc;
    };
    const Case cases[] = {
        {{2023, 7, 1, 0, 30, 0}, Observer(1, 1, 0, 0, kEast), {2023, 6, 30, 22, 30, 0}},
        {{2024, 4, 5, 23, 50, 0}, Observer(-12, 0, 0, 0, kEast), {2024, 4, 6, 11, 50, 0}},
        {{2024, 12, 31, 23, 0, 0}, Observer(-5, 0, 0, 0, kEast), {2025, 1, 1, 4, 0, 0}},
        {{2025, 1, 1, 0, 59, 59}, Observer(1, 0, 0, 0, kEast), {2024, 12, 31, 23, 59, 59}},
        {{2024, 3, 1, 0, 10, 0}, Observer(1, 0, 0, 0, kEast), {2024, 2, 29, 23, 10, 0}},
        {{2023, 3, 1, 0, 10, 0}, Observer(1, 0, 0, 0, kEast), {2023, 2, 28, 23, 10, 0}},
        {{2024, 1, 1, 0, 0, 0}, Observer(12, 1, 0, 0, kEast), {2023, 12, 31, 11, 0, 0}},
        {{2021, 2, 15, 21, 30, 15}, Observer(1, 0, 0, 0, kEast), {2021, 2, 15, 20, 30, 15}},
        // Zone and summer unselected: -13 h and -1 h, so UT = local + 14 h.
        {{2024, 7, 4, 20, 15, 30}, TObserverInputs{-1, -1, 0, 0, kEast}, {2024, 7, 5, 10, 15, 30}},
        {{2024, 2, 28, 23, 59, 59}, TObserverInputs{-1, -1, 0, 0, kEast}, {2024, 2, 29, 13, 59, 59}},
        // Zone unselected with summer time: -13 h + 1 h.
        {{2024, 6, 30, 12, 0, 0}, TObserverInputs{-1, 1, 0, 0, kEast}, {2024, 7, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.local) + " zone item " + std::to_string(c.observer.zoneIndex) + " summer item "
                     + std::to_string(c.observer.summerIndex));
        const TUtcInstant utc = UniversalInstant(WallClockOf(c.local, c.observer));
        EXPECT_EQ(utc, c.utc);

        // The same hour as the window's universal time line, once the days are taken out.
        const TTickTexts texts = ComputeTick(c.local, FrenchLocaleForms(), c.observer);
        const std::string prefix = "heure TU : ";
        ASSERT_EQ(texts.universalTimeLine.rfind(prefix, 0), 0u);
        const int displayedHour = std::stoi(texts.universalTimeLine.substr(prefix.size()));
        using namespace std::chrono;
        const sys_days localDay =
            year_month_day{year{c.local.year}, month{unsigned(c.local.month)}, day{unsigned(c.local.day)}};
        const sys_days utcDay = year_month_day{year{utc.year}, month{unsigned(utc.month)}, day{unsigned(utc.day)}};
        EXPECT_EQ(displayedHour, utc.hour + 24 * (utcDay - localDay).count()) << texts.universalTimeLine;
    }
}

TEST(SkyOfDate, LongitudeIsDegreesAndMinutesEastPositiveWithinHalfATurn)
{
    struct Case {
        std::int32_t degrees, minutes, eastWest;
        double expected;
    };
    const Case cases[] = {
        {2, 20, kEast, 2 + 20 / 60.0},
        {73, 59, kWest, -(73 + 59 / 60.0)},
        {73, 59, kNoChoice, -(73 + 59 / 60.0)},
        {73, 59, 7, -(73 + 59 / 60.0)}, // any index but 0 is west
        {0, 90, kEast, 1.5},            // minutes above 59 count as typed
        {361, 0, kEast, 1.0},
        {190, 0, kEast, -170.0},
        {190, 0, kWest, 170.0},
        {-5, 0, kEast, -5.0},
        {720, 30, kWest, -0.5},
        {179, 59, kEast, 179 + 59 / 60.0},
    };
    for (const Case& c : cases) {
        const double got = EastLongitudeOf(TObserverInputs{12, 0, c.degrees, c.minutes, c.eastWest});
        EXPECT_NEAR(got, c.expected, 1e-12) << c.degrees << " deg " << c.minutes << "' side " << c.eastWest;
    }
    // Half a turn is half a turn, whichever sign it keeps.
    EXPECT_NEAR(std::fabs(EastLongitudeOf(TObserverInputs{12, 0, 180, 0, kWest})), 180.0, 1e-12);
}

// A mount maker's polar-scope manual: Boston (71 deg 08' 50" W, 42 deg 30' 32" N),
// 2010-05-31 00:00 UT: the star at 1 h 26.8 on the 12-hour dial, 41.5' from the pole.
TEST(SkyOfDate, MatchesTheMountManualsBostonExample)
{
    const double longitude = -(71 + 8 / 60.0 + 50 / 3600.0);
    const TUtcInstant instant = UniversalInstant(TWallClock{2010, 5, 31, 0, 0, 0, 0, 0});
    const TPoleStarPlace place = PoleStarOfDate(instant, longitude);
    EXPECT_STREQ(place.star->name, "Polaris");
    EXPECT_NEAR(place.dialHours, 1 + 26.8 / 60, 0.5 / 60); // within half a minute of the manual's reading
    EXPECT_EQ(DialText(place.dialHours), "1 h 27");
    EXPECT_NEAR(place.polarDistanceArcmin, 41.5, 0.05);

    // The observed place at Boston's latitude: refraction lifts the star (at 42 deg
    // altitude by about 1'), which moves it on the dial but not off its circle by much.
    const TPoleStarPlace observed = ObservedPoleStar(instant, longitude, 42 + 30 / 60.0 + 32 / 3600.0);
    EXPECT_TRUE(observed.refracted);
    EXPECT_STREQ(observed.star->name, "Polaris");
    EXPECT_NEAR(observed.polarDistanceArcmin, place.polarDistanceArcmin, 1.2);
    EXPECT_GT(std::fabs(observed.hourAngleHours - place.hourAngleHours) * 3600, 1.0); // refraction shows
}

TEST(SkyOfDate, PicksThePoleStarByHemisphereAndRejectsImpossibleLatitudes)
{
    const TUtcInstant instant = UniversalInstant(TWallClock{2026, 3, 1, 21, 0, 0, 0, 0});
    struct Case {
        double latitude;
        const char* star;
    };
    const Case cases[] = {{45.0, "Polaris"},     {0.0, "Polaris"},  {-0.0001, "σ Octantis"},
                          {-45.0, "σ Octantis"}, {89.9, "Polaris"}, {-89.9, "σ Octantis"}};
    for (const Case& c : cases)
        EXPECT_STREQ(ObservedPoleStar(instant, 5.0, c.latitude).star->name, c.star) << c.latitude;
    for (const double latitude : {90.0, -90.0, 91.0, std::nan("")})
        EXPECT_THROW(ObservedPoleStar(instant, 5.0, latitude), std::invalid_argument) << latitude;
}

// The dial of an inverted polar scope, 12 at the top: at hour angle 0 the star
// culminates above the pole and the scope shows it at the bottom, 6 h; in the north
// it then moves back through 5 h, 4 h ..., in the south forward through 7 h, 8 h ...
TEST(SkyOfDate, ReticleDialTurnsEachHemisphereItsWay)
{
    struct Case {
        double hourAngle;
        bool south;
        double dial;
    };
    const Case cases[] = {
        {0, false, 6}, {2, false, 5}, {12, false, 0}, {14, false, 11}, {23.5, false, 6.25},
        {0, true, 6},  {2, true, 7},  {12, true, 0},  {14, true, 1},   {23.5, true, 5.75},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ReticleDialHours(c.hourAngle, c.south), c.dial, 1e-12) << c.hourAngle << (c.south ? " S" : " N");
}

TEST(SkyOfDate, DatesErfaRefusesRaise)
{
    EXPECT_THROW(UniversalInstant(TWallClock{2023, 2, 30, 12, 0, 0, 0, 0}), TSkyDateError);
    EXPECT_THROW(UniversalInstant(TWallClock{-5000, 1, 1, 12, 0, 0, 0, 0}), TSkyDateError);
    EXPECT_THROW(LocalSiderealTimes(TUtcInstant{2023, 13, 1, 0, 0, 0}, 0.0), TSkyDateError);
}

// ---------------------------------------------------------------------------------
// The texts.

constexpr double Hms(double h, double m, double s)
{
    return h + m / 60 + s / 3600;
}

TEST(SkyTexts, RoundFirstThenWriteSoThatRoundingsCarry)
{
    struct Case {
        const char* what;
        std::string got, expected;
    };
    const Case cases[] = {
        {"sidereal", SiderealTimeText(Hms(6, 23, 51.2), ","), "06:23:51,2"},
        {"sidereal, point", SiderealTimeText(Hms(6, 23, 51.24), "."), "06:23:51.2"},
        {"sidereal, up", SiderealTimeText(Hms(6, 23, 51.26), ","), "06:23:51,3"},
        {"sidereal, to the minute", SiderealTimeText(Hms(6, 23, 59.96), ","), "06:24:00,0"},
        {"sidereal, to the hour", SiderealTimeText(Hms(9, 59, 59.97), ","), "10:00:00,0"},
        {"sidereal, to the next day", SiderealTimeText(Hms(23, 59, 59.96), ","), "00:00:00,0"},
        {"sidereal, just short", SiderealTimeText(Hms(23, 59, 59.94), ","), "23:59:59,9"},
        {"sidereal, zero", SiderealTimeText(0.0, ","), "00:00:00,0"},
        {"sidereal, below zero", SiderealTimeText(-0.5 / 3600, ","), "23:59:59,5"},
        {"hour angle", HourAngleText(Hms(3, 15, 44.4)), "03:15:44"},
        {"hour angle, up", HourAngleText(Hms(3, 15, 44.6)), "03:15:45"},
        {"hour angle, to the minute", HourAngleText(Hms(3, 15, 59.6)), "03:16:00"},
        {"hour angle, to the hour", HourAngleText(Hms(12, 59, 59.7)), "13:00:00"},
        {"hour angle, to the next day", HourAngleText(Hms(23, 59, 59.6)), "00:00:00"},
        {"hour angle, 24 h", HourAngleText(24.0), "00:00:00"},
        {"dial", DialText(4 + 22 / 60.0), "4 h 22"},
        {"dial, two-digit minutes", DialText(4 + 5 / 60.0), "4 h 05"},
        {"dial, up", DialText(4 + 5.6 / 60), "4 h 06"},
        {"dial, to the hour", DialText(3 + 59.6 / 60), "4 h 00"},
        {"dial, to the top", DialText(11 + 59.7 / 60), "12 h 00"},
        {"dial, just short of the top", DialText(11 + 59.4 / 60), "11 h 59"},
        {"dial, top", DialText(0.0), "12 h 00"},
        {"dial, 12 h", DialText(12.0), "12 h 00"},
        {"dial, six minutes past the top", DialText(0.1), "12 h 06"},
        {"dial, one o'clock", DialText(1.0), "1 h 00"},
        {"distance", PolarDistanceText(37.15, ","), "37,15′"},
        {"distance, point", PolarDistanceText(41.4962, "."), "41.50′"},
        {"distance, to the minute", PolarDistanceText(39.996, ","), "40,00′"},
        {"distance, down", PolarDistanceText(40.004, ","), "40,00′"},
        {"distance, small", PolarDistanceText(0.07, ","), "0,07′"},
        {"distance, sigma Octantis", PolarDistanceText(62.6, ","), "62,60′"},
        {"altitude", AltitudeText(48.94, ","), "48,9°"},
        {"altitude, point", AltitudeText(48.96, "."), "49.0°"},
        {"altitude, just reliable", AltitudeText(5.0, ","), "5,0°"},
        {"altitude, low", AltitudeText(4.99, ","), "5,0° (réfraction incertaine)"},
        {"altitude, on the horizon", AltitudeText(0.0, ","), "0,0° (réfraction incertaine)"},
        {"altitude, below", AltitudeText(-0.44, ","), "-0,4° (sous l'horizon)"},
        {"altitude, just below", AltitudeText(-0.01, ","), "0,0° (sous l'horizon)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

// The sky of an evening written out: sidereal times 06:23:51.2 and 06:23:50.3,
// Polaris at hour angle 03:15:44, dial 4 h 22, 37.15' from the pole.
const TSiderealTimes kEveningTimes{Hms(6, 23, 51.2), Hms(6, 23, 50.3)};

TPoleStarPlace EveningPolaris()
{
    TPoleStarPlace place;
    place.star = &kPolaris;
    place.hourAngleHours = Hms(3, 15, 44);
    place.dialHours = 4 + 22 / 60.0;
    place.polarDistanceArcmin = 37.15;
    return place;
}

TEST(SkyTexts, TheSixLinesInOrderInFrench)
{
    const TSiderealTimes times = kEveningTimes;
    TPoleStarPlace place = EveningPolaris();
    const TSkyOfDateLines lines = SkyOfDateLines(times, place, ",");
    EXPECT_EQ(lines.meanSiderealTime, "temps sid\xc3\xa9ral local moyen : 06:23:51,2");
    EXPECT_EQ(lines.apparentSiderealTime, "temps sid\xc3\xa9ral local vrai : 06:23:50,3");
    EXPECT_EQ(lines.poleStar, "\xc3\xa9toile polaire : Polaris");
    EXPECT_EQ(lines.hourAngle, "angle horaire du jour : 03:15:44");
    EXPECT_EQ(lines.dial, "r\xc3\xa9ticule : 4 h 22");
    EXPECT_EQ(lines.polarDistance, "distance polaire : 37,15′");

    place.star = &kSigmaOctantis;
    EXPECT_EQ(SkyOfDateLines(times, place, ",").poleStar, "\xc3\xa9toile polaire : \xcf\x83 Octantis");

    // The seventh line only for a place seen from a site (a latitude given).
    EXPECT_EQ(lines.altitude, "");
    place.refracted = true;
    place.altitudeDegrees = 48.94;
    EXPECT_EQ(SkyOfDateLines(times, place, ",").altitude, "hauteur : 48,9°");
}

// A tip shows one part of the sky of date and computes only that part: the lines of
// the other stay empty, and the joined text holds the given lines alone, in order.
TEST(SkyTexts, TheLinesOfThePartsGivenJoinedInOrder)
{
    const TSiderealTimes times = kEveningTimes;
    const TPoleStarPlace place = EveningPolaris();
    const std::string sidereal = "temps sid\xc3\xa9ral local moyen : 06:23:51,2\n"
                                 "temps sid\xc3\xa9ral local vrai : 06:23:50,3";
    const std::string pole = "\xc3\xa9toile polaire : Polaris\n"
                             "angle horaire du jour : 03:15:44\n"
                             "r\xc3\xa9ticule : 4 h 22\n"
                             "distance polaire : 37,15′";
    struct Case {
        const char* what;
        std::optional<TSiderealTimes> times;
        std::optional<TPoleStarPlace> star;
        std::string joined;
    };
    const Case cases[] = {
        {"both", times, place, sidereal + "\n" + pole},
        {"sidereal times alone", times, std::nullopt, sidereal},
        {"pole star alone", std::nullopt, place, pole},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const TSkyOfDateLines lines = SkyOfDateLines(c.times, c.star, ",");
        EXPECT_EQ(JoinedLines(lines), c.joined) << c.what;
        EXPECT_EQ(lines.meanSiderealTime.empty(), !c.times) << c.what;
        EXPECT_EQ(lines.polarDistance.empty(), !c.star) << c.what;
    }
}

TEST(SkyTexts, HoursOfTheDisplayedHourAngle)
{
    struct Case {
        const char* text;
        std::optional<double> hours;
    };
    const Case cases[] = {
        {"03:52:01", Hms(3, 52, 1)},    {"00:00:00", 0.0},          {"23:59:59", Hms(23, 59, 59)},
        {"05:0-21:0-52", std::nullopt}, {"24:00:00", std::nullopt}, {"03:60:00", std::nullopt},
        {"3:52:01", std::nullopt},      {"", std::nullopt},         {"03:52:01 ", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> got = HoursOfClockText(c.text);
        ASSERT_EQ(got.has_value(), c.hours.has_value()) << c.text;
        if (got) {
            EXPECT_NEAR(*got, *c.hours, 1e-12) << c.text;
        }
    }
}

} // namespace
