// quorvel-tick run as a process, as a script would run it.

#include "NearTieCases.h"
#include "QuorvelVersion.h"
#include "ToolCopy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// No settings file beside the copy: the tool's own defaults apply.
TickRun RunTick(const QStringList& arguments)
{
    const ToolCopy tool;
    return tool.Run(arguments);
}

TEST(QuorvelTick, PrintsTheSixTextsOfTheGivenInstant)
{
    const TickRun run = RunTick({"--at=2021-02-15T21:30:15", "--locale=fr_FR", "--zone=+1", "--summer=+0",
                                 "--degrees=2", "--minutes=20", "--side=est"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kWorkedExampleOutput);
    EXPECT_EQ(run.err, "");
}

TEST(QuorvelTick, AcceptsSeparateValuesAndTheSelectorsNone)
{
    // Zone and summer both unselected: zone -13 h, summer -1 h, so UT = local + 14 h.
    const TickRun run = RunTick({"--at", "2024-07-04T20:15:30", "--locale", "fr_FR", "--zone=none", "--summer=none",
                                 "--degrees", "$1F", "--minutes", "12", "--side", "none"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("heure TU : 34:15:30\n"), std::string::npos) << run.out;
}

// What the window marks red in the longitude, the tool says on its standard error
// in the window's words, and prints its lines all the same, with status 0: scripts
// that rely on the arithmetic keep it. Also for --json, and for a value the settings
// file gives.
TEST(QuorvelTick, SaysWhatTheWindowMarksAndPrintsAllTheSame)
{
    const std::string degrees = "quorvel-tick : « %1 » est hors de la plage : les degrés vont de 0 à 180.\n";
    const std::string minutes = "quorvel-tick : « %1 » est hors de la plage : les minutes vont de 0 à 59.\n";
    const auto said = [](const std::string& form, const char* value) {
        return QString::fromStdString(form).arg(QLatin1String(value)).toStdString();
    };
    struct Case {
        QStringList longitude;
        std::string err;
    };
    const Case cases[] = {
        {{"--degrees=180", "--minutes=59"}, ""},
        {{"--degrees=0", "--minutes=0"}, ""},
        {{"--degrees=-2", "--minutes=0"}, said(degrees, "-2")},
        {{"--degrees=360", "--minutes=0"}, said(degrees, "360")},
        {{"--degrees=181", "--minutes=0"}, said(degrees, "181")},
        {{"--degrees=2", "--minutes=75"}, said(minutes, "75")},
        {{"--degrees=2", "--minutes=60"}, said(minutes, "60")},
        {{"--degrees=2", "--minutes=-1"}, said(minutes, "-1")},
        {{"--degrees=$1FF", "--minutes=99"}, said(degrees, "511") + said(minutes, "99")},
        {{"--degrees=360", "--minutes=75", "--json"}, said(degrees, "360") + said(minutes, "75")},
    };
    const QStringList common = {"--at=2021-02-15T21:30:15", "--locale=fr_FR", "--zone=+1", "--summer=+0", "--side=est"};
    for (const Case& c : cases) {
        const std::string row = c.longitude.join(u' ').toStdString();
        const TickRun run = RunTick(common + c.longitude);
        EXPECT_EQ(run.exitCode, 0) << row;
        EXPECT_EQ(run.err, c.err) << row;
        EXPECT_FALSE(run.out.empty()) << row;
        if (!c.longitude.contains(QStringLiteral("--json"))) {
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6) << row;
        }
    }
    // The settings file's degrees, as the window would load and mark them.
    const ToolCopy tool;
    tool.WriteSettings("13\r\n0\r\n200\r\n20\r\n0\r\n");
    const TickRun fromFile = tool.Run({"--at=2021-02-15T21:30:15", "--locale=fr_FR"});
    EXPECT_EQ(fromFile.exitCode, 0);
    EXPECT_EQ(fromFile.err, said(degrees, "200"));
}

// "aucun", the French word, chooses no item as "none" does, for each selector.
TEST(QuorvelTick, AucunChoosesNoItemAsNoneDoes)
{
    const QStringList common = {"--at=2024-07-04T20:15:30", "--locale=fr_FR", "--degrees=2", "--minutes=20"};
    for (const char* option : {"--zone=", "--summer=", "--side="}) {
        const TickRun aucun = RunTick(common + QStringList{QString::fromLatin1(option) + "aucun"});
        const TickRun none = RunTick(common + QStringList{QString::fromLatin1(option) + "none"});
        const TickRun defaults = RunTick(common);
        EXPECT_EQ(aucun.exitCode, 0) << option << aucun.err;
        EXPECT_EQ(aucun.out, none.out) << option;
        EXPECT_NE(aucun.out, defaults.out) << option << ": no item is not the default item";
    }
}

TEST(QuorvelTick, DefaultsAreZoneMinus12SummerPlus0AndLongitudeZeroEast)
{
    const TickRun defaults = RunTick({"--at=2024-05-01T23:50:00", "--locale=fr_FR"});
    const TickRun spelled = RunTick({"--at=2024-05-01T23:50:00", "--locale=fr_FR", "--zone=-12", "--summer=+0",
                                     "--degrees=0", "--minutes=0", "--side=est"});
    EXPECT_EQ(defaults.exitCode, 0);
    EXPECT_EQ(defaults.out, spelled.out);
    EXPECT_NE(defaults.out.find("02:33:33\n00:01:45\n"), std::string::npos) << defaults.out;
}

TEST(QuorvelTick, WithoutAnInstantReadsTheClock)
{
    const TickRun run = RunTick({"--locale=fr_FR"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 6) << run.out;
    EXPECT_EQ(run.out.rfind("heure locale : ", 0), 0u) << run.out;
}

// Where the last bit of the extended format decides the sidereal second, the tool
// prints the x87 texts on every machine it is built for.
TEST(QuorvelTick, PrintsTheX87SecondWhereTheLastBitDecides)
{
    for (const NearTieCase& c : kNearTieCases) {
        const TClockReading& at = c.local;
        const TObserverInputs& o = c.observer;
        const QString instant = QString::asprintf("--at=%04d-%02d-%02dT%02d:%02d:%02d", at.year, at.month, at.day,
                                                  at.hour, at.minute, at.second);
        const TickRun run = RunTick(
            {instant, "--locale=fr_FR", QString::asprintf("--zone=%+d", o.zoneIndex - 12),
             QString::asprintf("--summer=+%d", o.summerIndex), QString::asprintf("--degrees=%d", o.degrees),
             QString::asprintf("--minutes=%d", o.minutes), o.eastWestIndex == 0 ? "--side=est" : "--side=ouest"});
        EXPECT_EQ(run.exitCode, 0) << instant.toStdString() << ": " << run.err;
        const std::string lastThree = c.julianDayLine + "\n" + c.siderealTime + "\n" + c.hourAngle + "\n";
        EXPECT_TRUE(run.out.size() >= lastThree.size()
                    && run.out.compare(run.out.size() - lastThree.size(), lastThree.size(), lastThree) == 0)
            << instant.toStdString() << " printed:\n"
            << run.out << "expected to end with:\n"
            << lastThree;
    }
}

TEST(QuorvelTick, RejectsBadUsageWithOneFrenchLineAndStatus2)
{
    struct Case {
        QStringList arguments;
        std::string problem; // between "quorvel-tick : " and " ; essayez --help"
    };
    const Case cases[] = {
        {{"--bogus"}, "option inconnue « --bogus »"},
        {{"--bogus=3"}, "option inconnue « --bogus »"},
        {{"--verison"}, "option inconnue « --verison »"},
        {{"-x"}, "option inconnue « -x »"},
        {{"-zone=+1"}, "option inconnue « -zone=+1 »"},
        {{"stray"}, "argument inattendu « stray »"},
        {{"-"}, "argument inattendu « - »"},
        {{"--", "--zone=+1"}, "argument inattendu « --zone=+1 »"},
        {{"--zone"}, "l'option « --zone » attend une valeur (Z)"},
        {{"--at"}, "l'option « --at » attend une valeur (AAAA-MM-JJTHH:MM:SS)"},
        {{"--help=yes"}, "l'option « --help » ne prend pas de valeur"},
        {{"--version=2"}, "l'option « --version » ne prend pas de valeur"},
        {{"-h=1"}, "option inconnue « -h=1 »"},
        {{"--zone=+1", "--zone"}, "option donnée deux fois : « --zone »"},
        {{"--at=2021-02-30T25:00:00"}, "instant invalide « 2021-02-30T25:00:00 » (attendu AAAA-MM-JJTHH:MM:SS)"},
        {{"--at=2021-02-15 21:30:15"}, "instant invalide « 2021-02-15 21:30:15 » (attendu AAAA-MM-JJTHH:MM:SS)"},
        {{"--at=2021-02-15T21:30"}, "instant invalide « 2021-02-15T21:30 » (attendu AAAA-MM-JJTHH:MM:SS)"},
        {{"--zone=+13"}, "fuseau horaire invalide « +13 » (attendu de -12 à +12, aucun ou auto)"},
        {{"--zone=1"}, "fuseau horaire invalide « 1 » (attendu de -12 à +12, aucun ou auto)"},
        {{"--summer=+2"}, "heure d'été invalide « +2 » (attendu +0, +1, aucun ou auto)"},
        {{"--side=nord"}, "côté invalide « nord » (attendu est, ouest ou aucun)"},
        {{"--locale=xx_notalocale"}, "paramètres régionaux inconnus « xx_notalocale »"},
        // The longitude edits take whole numbers as the window reads them; anything
        // the window would replace by 0 is refused, never silently 0.
        {{"--degrees=2.35"}, "longitude en degrés invalide « 2.35 » (attendu un nombre entier)"},
        {{"--degrees", "2,35"}, "longitude en degrés invalide « 2,35 » (attendu un nombre entier)"},
        {{"--degrees=12a"}, "longitude en degrés invalide « 12a » (attendu un nombre entier)"},
        {{"--degrees="}, "longitude en degrés invalide «  » (attendu un nombre entier)"},
        {{"--minutes=20'"}, "longitude en minutes invalide « 20' » (attendu un nombre entier)"},
        {{"--minutes=2147483648"}, "longitude en minutes invalide « 2147483648 » (attendu un nombre entier)"},
        {{"--gpsd=localhost"}, "adresse de gpsd invalide « localhost » (attendu HÔTE:PORT ou aucun)"},
        {{"--gpsd=localhost:0"}, "adresse de gpsd invalide « localhost:0 » (attendu HÔTE:PORT ou aucun)"},
        // The clock's verdict judges the computer's own clock, never a given instant.
        {{"--clock", "--at=2021-02-15T21:30:15"}, "--clock juge l'horloge de l'ordinateur : pas de --at avec lui"},
        {{"--clock", "--json"}, "--clock s'emploie sans --json, --of-date ni --latitude"},
        // The same option twice, in either form.
        {{"--zone=+1", "--zone=+1"}, "option donnée deux fois : « --zone »"},
        {{"--degrees", "2", "--degrees=3"}, "option donnée deux fois : « --degrees »"},
        {{"--help", "--help"}, "option donnée deux fois : « --help »"},
        {{"-h", "--help"}, "option donnée deux fois : « --help »"},
        {{"--version", "--version"}, "option donnée deux fois : « --version »"},
        // A usage error counts wherever it stands, also after a question.
        {{"--help", "--bogus"}, "option inconnue « --bogus »"},
        {{"--version", "--zone=+13"}, "fuseau horaire invalide « +13 » (attendu de -12 à +12, aucun ou auto)"},
    };
    for (const Case& c : cases) {
        const std::string row = c.arguments.join(u' ').toStdString();
        const TickRun run = RunTick(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << row;
        EXPECT_EQ(run.out, "") << row;
        EXPECT_EQ(run.err, "quorvel-tick : " + c.problem + " ; essayez --help\n") << row;
    }
}

// Arguments as the bytes a shell passes: a control character is shown escaped, so
// the usage error stays one line and sends the terminal nothing; a byte that is not
// UTF-8 is shown as \xHH, as the window shows it; a long one is cut at 60 characters.
TEST(QuorvelTick, QuotesArgumentsAsBytesInOneLine)
{
    struct Case {
        std::string argument;
        std::string problem; // between "quorvel-tick : " and " ; essayez --help"
    };
    const Case cases[] = {
        {"a\nb", "argument inattendu « a\\nb »"},
        {"--zone=+1\n", "fuseau horaire invalide « +1\\n » (attendu de -12 à +12, aucun ou auto)"},
        {"\x1b]0;titre\x07", "argument inattendu « \\x1b]0;titre\\x07 »"},
        {"--side=\x1b[2J", "côté invalide « \\x1b[2J » (attendu est, ouest ou aucun)"},
        {"--side=\xc2\x9b"
         "2J",
         "côté invalide « \\u009b2J » (attendu est, ouest ou aucun)"},
        {"\xff", "argument inattendu « \\xff »"},
        {"caf\xe9", "argument inattendu « caf\\xe9 »"},
        {"--side=\xff\xfe", "côté invalide « \\xff\\xfe » (attendu est, ouest ou aucun)"},
        {"--\xff=1", "option inconnue « --\\xff »"},
        // A host name longer than any the DNS holds, quoted as far as a message shows.
        {"--gpsd=" + std::string(100000, 'g') + ":2947",
         "adresse de gpsd invalide « " + std::string(60, 'g') + "… » (attendu HÔTE:PORT ou aucun)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = EmulatorWords();
        command.push_back(BuildProgram("quorvel-tick"));
        command.push_back(c.argument);
        const TProcessResult run = RunProgram(command, std::chrono::seconds(30));
        ASSERT_FALSE(run.timedOut) << c.problem;
        EXPECT_EQ(run.exitCode, 2) << c.problem;
        EXPECT_EQ(run.out, "") << c.problem;
        EXPECT_EQ(run.err, "quorvel-tick : " + c.problem + " ; essayez --help\n");
    }
}

TEST(QuorvelTick, AnswersVersionAndHelpWithStatus0)
{
    const std::string version = "quorvel-tick "s + kQuorvelVersion + "\n";
    const std::string helpStart = "Utilisation : quorvel-tick [OPTION]...\n";
    struct Case {
        QStringList arguments;
        std::string outStart; // the whole output when `whole`
        bool whole;
    };
    const Case cases[] = {
        {{"--version"}, version, true},
        {{"--help"}, helpStart, false},
        {{"-h"}, helpStart, false},
        {{"--help-all"}, helpStart, false},
        {{"--zone=+1", "--version"}, version, true},
        {{"--version", "--help"}, version, true}, // the first asked is answered
        {{"--help-all", "--version"}, helpStart, false},
    };
    for (const Case& c : cases) {
        const std::string row = c.arguments.join(u' ').toStdString();
        const TickRun run = RunTick(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << row;
        EXPECT_EQ(run.err, "") << row;
        if (c.whole)
            EXPECT_EQ(run.out, c.outStart) << row;
        else
            EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << row;
    }

    const std::string help = RunTick({"--help"}).out;
    const std::string all = RunTick({"--help-all"}).out;
    EXPECT_EQ(all.substr(0, help.size()), help); // everything --help says, then more
    EXPECT_GT(all.size(), help.size());
    for (const char* option : {"--at=", "--locale=", "--zone=", "--summer=", "--degrees=", "--minutes=", "--side=",
                               "--help", "--help-all", "--version"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    for (const char* english : {"Usage", "Options:", "Displays", "Unknown"})
        EXPECT_EQ(all.find(english), std::string::npos) << english;
    EXPECT_NE(all.find("Codes de retour"), std::string::npos);
    for (const char* option : {"--json", "--clock", "--gpsd=HÔTE:PORT"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Every line fits a terminal of 80 columns.
    for (const QString& line : QString::fromStdString(all).split(u'\n'))
        EXPECT_LT(line.size(), 80) << line.toStdString();
}

TEST(QuorvelTick, AnOutputThatCannotBeWrittenIsReportedWithStatus1)
{
    // Every choice given: the settings file beside the tool, if any, is not read.
    const QStringList sixLines = {"--at=2021-02-15T21:30:15",
                                  "--locale=fr_FR",
                                  "--zone=+1",
                                  "--summer=+0",
                                  "--degrees=2",
                                  "--minutes=20",
                                  "--side=est"};
    for (const QStringList& arguments : {sixLines, QStringList{"--version"}, QStringList{"--help-all"}}) {
        const std::string row = arguments.join(u' ').toStdString();
        std::vector<std::string> command = EmulatorWords();
        command.push_back(BuildProgram("quorvel-tick"));
        for (const QString& argument : arguments)
            command.push_back(argument.toStdString());
        const TProcessResult run = RunProgram(command, std::chrono::seconds(30), "/dev/full");
        ASSERT_FALSE(run.timedOut) << row;
        EXPECT_EQ(run.exitCode, 1) << row;
        EXPECT_EQ(run.err, "quorvel-tick : impossible d'écrire sur la sortie standard\n") << row;
    }
}

// --zone=auto and --summer=auto take the time zone the environment names.
TEST(QuorvelTick, AutoZoneAndSummerFollowTheSystemsZoneAtTheInstant)
{
    struct Case {
        const char* tz;
        const char* at;
        std::string universalTimeLine; // "" for bad usage
        std::string offsetSaid = {};   // how bad usage names an offset no item gives
    };
    const Case cases[] = {
        {"Europe/Paris", "2024-07-01T12:00:00", "heure TU : 10:00:00"},  // +1 with summer time
        {"Europe/Paris", "2024-01-15T12:00:00", "heure TU : 11:00:00"},  // +1
        {"Europe/Paris", "2024-10-27T02:30:00", "heure TU : 0:30:00"},   // repeated hour: the first, in summer
        {"Europe/Paris", "2024-03-31T02:30:00", ""},                     // skipped hour: does not exist
        {"Europe/Dublin", "2024-01-15T12:00:00", "heure TU : 12:00:00"}, // +0 (Qt: standard +1, daylight -1)
        {"Europe/Dublin", "2024-07-01T12:00:00", "heure TU : 11:00:00"},
        {"America/New_York", "2024-07-04T20:15:30", "heure TU : 24:15:30"},
        {"UTC", "2024-07-01T12:00:00", "heure TU : 12:00:00"},
        {"Asia/Kolkata", "2024-07-01T12:00:00", "", " est à UTC+5 h 30 le 2024-07-01T12:00:00 : "},
        {"Pacific/Kiritimati", "2024-07-01T12:00:00", "", " est à UTC+14 h le 2024-07-01T12:00:00 : "},
        {"America/St_Johns", "2024-01-15T12:00:00", "", " est à UTC-3 h 30 le 2024-01-15T12:00:00 : "},
    };
    for (const Case& c : cases) {
        qputenv("TZ", c.tz);
        const TickRun run = RunTick(
            {QStringLiteral("--at=%1").arg(QLatin1String(c.at)), "--locale=fr_FR", "--zone=auto", "--summer=auto"});
        if (c.universalTimeLine.empty()) {
            EXPECT_EQ(run.exitCode, 2) << c.tz << " " << c.at;
            EXPECT_EQ(run.out, "") << c.tz << " " << c.at;
            EXPECT_NE(run.err.find(c.tz), std::string::npos) << c.tz << ": the message names the zone\n" << run.err;
            EXPECT_NE(run.err.find(c.offsetSaid), std::string::npos) << c.tz << ": the offset as read\n" << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 0) << c.tz << " " << c.at << "\n" << run.err;
            EXPECT_NE(run.out.find(c.universalTimeLine + "\n"), std::string::npos) << c.tz << " " << c.at << "\n"
                                                                                   << run.out;
        }
    }
    qunsetenv("TZ");
}

TEST(QuorvelTick, AutoSummerBesideAGivenZoneAndTheReverse)
{
    qputenv("TZ", "Europe/Paris");
    // Summer from the system (+1 in July), zone as given.
    const TickRun summerOnly = RunTick({"--at=2024-07-01T12:00:00", "--locale=fr_FR", "--zone=+0", "--summer=auto"});
    EXPECT_NE(summerOnly.out.find("heure TU : 11:00:00\n"), std::string::npos) << summerOnly.out;
    // Zone from the system, summer as given: the zone is the rest of the offset.
    const TickRun zoneOnly = RunTick({"--at=2024-07-01T12:00:00", "--locale=fr_FR", "--zone=auto", "--summer=+0"});
    EXPECT_NE(zoneOnly.out.find("heure TU : 10:00:00\n"), std::string::npos) << zoneOnly.out;
    qunsetenv("TZ");
}

TEST(QuorvelTick, GivesTheFrenchNumbersUnderEveryLocale)
{
    // 2024-06-19 21:30:15, zone +1 with summer time, 2 deg 20' east.
    struct Case {
        const char* locale;
        std::string julianDay;
    };
    const Case cases[] = {
        {"fr_FR", "JJ : 2460481,312674"}, {"fr_BE", "JJ : 2460481,312674"}, {"fr_CA", "JJ : 2460481,312674"},
        {"fr_CH", "JJ : 2460481,312674"}, {"en_US", "JJ : 2460481.312674"}, {"en_GB", "JJ : 2460481.312674"},
        {"de_DE", "JJ : 2460481,312674"}, {"ja_JP", "JJ : 2460481.312674"}, {"C", "JJ : 2460481.312674"}};
    for (const Case& c : cases) {
        const TickRun run = RunTick({"--at=2024-06-19T21:30:15", QStringLiteral("--locale=%1").arg(c.locale),
                                     "--zone=+1", "--summer=+1", "--degrees=2", "--minutes=20", "--side=est"});
        EXPECT_EQ(run.exitCode, 0) << c.locale << run.err;
        EXPECT_NE(run.out.find("\n" + c.julianDay + "\n13:33:36\n11:01:48\n"), std::string::npos) << c.locale << "\n"
                                                                                                  << run.out;
    }
}

} // namespace

// --json: one object a script parses, each string the value part of its line and each
// number the one its line is rounded from.
TEST(QuorvelTick, JsonGivesTheLinesNumbersToAParser)
{
    const QStringList example = {"--at=2021-02-15T21:30:15",
                                 "--locale=fr_FR",
                                 "--zone=+1",
                                 "--summer=+0",
                                 "--degrees=2",
                                 "--minutes=20",
                                 "--side=est"};
    struct Case {
        QStringList more;
        std::vector<std::string> starNames; // empty: no sky of date
    };
    const Case cases[] = {
        {{}, {}},
        {{"--of-date"}, {"Polaris", "δ Ursae Minoris", "51 Cephei"}},
        {{"--latitude=48.85"}, {"Polaris", "δ Ursae Minoris", "51 Cephei"}},
        {{"--latitude=-33.87"}, {"σ Octantis", "τ Octantis", "χ Octantis", "υ Octantis"}},
    };
    for (const Case& c : cases) {
        const std::string row = c.more.join(u' ').toStdString();
        const TickRun lines = RunTick(example + c.more);
        const TickRun json = RunTick(example + c.more + QStringList{"--json"});
        ASSERT_EQ(json.exitCode, 0) << row << json.err;
        EXPECT_EQ(json.err, "") << row;
        ASSERT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1) << row << json.out;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << row << json.out;
        ASSERT_TRUE(document.isObject()) << row;
        const QJsonObject object = document.object();

        const QStringList shown = QString::fromStdString(lines.out).split(u'\n');
        const auto after = [&shown](int index, const char* label) {
            const QString line = shown.value(index);
            const QString prefix = QString::fromUtf8(label);
            return line.startsWith(prefix) ? line.mid(prefix.size())
                                           : QStringLiteral("(line %1: %2)").arg(index).arg(line);
        };
        EXPECT_EQ(object.value("heure_locale").toString(), after(0, "heure locale : ")) << row;
        EXPECT_EQ(object.value("heure_tu").toString(), after(1, "heure TU : ")) << row;
        EXPECT_EQ(object.value("date").toString(), after(2, "date : ")) << row;
        EXPECT_EQ(object.value("jour_julien").toString(), after(3, "JJ : ")) << row;
        EXPECT_EQ(object.value("heure_siderale").toString(), shown.value(4)) << row;
        EXPECT_EQ(object.value("angle_horaire").toString(), shown.value(5)) << row;
        EXPECT_EQ(object.value("jour_julien").toString(), QStringLiteral("2459261,354340")) << row;
        if (c.starNames.empty()) {
            EXPECT_EQ(object.size(), 6) << row << json.out;
            continue;
        }
        // The sidereal times to the tenth of a second, as their lines round them.
        const auto tenths = [](double hours) {
            const auto t = static_cast<long long>(std::llround(hours * 36000.0));
            return QString::asprintf("%02lld:%02lld:%02lld,%lld", t / 36000, t / 600 % 60, t / 10 % 60, t % 10);
        };
        ASSERT_TRUE(object.value("tsl_moyen_h").isDouble()) << row;
        EXPECT_EQ(tenths(object.value("tsl_moyen_h").toDouble()), after(6, "temps sidéral local moyen : ")) << row;
        EXPECT_EQ(tenths(object.value("tsl_vrai_h").toDouble()), after(7, "temps sidéral local vrai : ")) << row;

        const QJsonArray stars = object.value("etoiles").toArray();
        ASSERT_EQ(stars.size(), static_cast<qsizetype>(c.starNames.size())) << row;
        for (qsizetype i = 0; i < stars.size(); ++i)
            EXPECT_EQ(stars[i].toObject().value("nom").toString().toStdString(), c.starNames[i]) << row;
        // The pole star first: its line's distance and altitude, rounded from the numbers.
        const QJsonObject pole = stars[0].toObject();
        EXPECT_EQ(after(8, "étoile polaire : ").toStdString(), c.starNames[0]) << row;
        const double arcmin = pole.value("distance_arcmin").toDouble();
        EXPECT_EQ(QString::asprintf("%.2f′", arcmin).replace(u'.', u','), after(11, "distance polaire : ")) << row;
        const double dial = pole.value("cadran_h").toDouble();
        EXPECT_GT(dial, 0.0) << row;
        EXPECT_LE(dial, 12.0) << row;
        const bool withLatitude = c.more.first().startsWith(QStringLiteral("--latitude"));
        EXPECT_EQ(pole.contains("hauteur_deg"), withLatitude) << row;
        if (withLatitude) {
            EXPECT_TRUE(
                after(12, "hauteur : ")
                    .startsWith(QString::asprintf("%.1f°", pole.value("hauteur_deg").toDouble()).replace(u'.', u',')))
                << row << after(12, "hauteur : ").toStdString();
        }
    }
}
