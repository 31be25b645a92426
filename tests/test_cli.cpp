// quorvel-tick run as a process, as a script would run it.

#include "NearTieCases.h"
#include "QuorvelVersion.h"
#include "ToolCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
                                 "--degrees", "$1F", "--minutes", "12a", "--side", "none"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("heure TU : 34:15:30\n"), std::string::npos) << run.out;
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
        {{"--zone=+13"}, "fuseau horaire invalide « +13 » (attendu -12 ... +12, none ou auto)"},
        {{"--zone=1"}, "fuseau horaire invalide « 1 » (attendu -12 ... +12, none ou auto)"},
        {{"--summer=+2"}, "heure d'été invalide « +2 » (attendu +0, +1, none ou auto)"},
        {{"--side=nord"}, "côté invalide « nord » (attendu est, ouest ou none)"},
        {{"--locale=xx_notalocale"}, "paramètres régionaux inconnus « xx_notalocale »"},
        // The same option twice, in either form.
        {{"--zone=+1", "--zone=+1"}, "option donnée deux fois : « --zone »"},
        {{"--degrees", "2", "--degrees=3"}, "option donnée deux fois : « --degrees »"},
        {{"--help", "--help"}, "option donnée deux fois : « --help »"},
        {{"-h", "--help"}, "option donnée deux fois : « --help »"},
        {{"--version", "--version"}, "option donnée deux fois : « --version »"},
        // A usage error counts wherever it stands, also after a question.
        {{"--help", "--bogus"}, "option inconnue « --bogus »"},
        {{"--version", "--zone=+13"}, "fuseau horaire invalide « +13 » (attendu -12 ... +12, none ou auto)"},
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
// UTF-8 reads as U+FFFD, as Qt decodes it.
TEST(QuorvelTick, QuotesArgumentsAsBytesInOneLine)
{
    struct Case {
        std::string argument;
        std::string problem; // between "quorvel-tick : " and " ; essayez --help"
    };
    const Case cases[] = {
        {"a\nb", "argument inattendu « a\\nb »"},
        {"--zone=+1\n", "fuseau horaire invalide « +1\\n » (attendu -12 ... +12, none ou auto)"},
        {"\x1b]0;titre\x07", "argument inattendu « \\x1b]0;titre\\x07 »"},
        {"--side=\x1b[2J", "côté invalide « \\x1b[2J » (attendu est, ouest ou none)"},
        {"--side=\xc2\x9b"
         "2J",
         "côté invalide « \\u009b2J » (attendu est, ouest ou none)"},
        {"\xff", "argument inattendu « \xef\xbf\xbd »"},
        {"caf\xe9", "argument inattendu « caf\xef\xbf\xbd »"},
        {"--side=\xff\xfe", "côté invalide « \xef\xbf\xbd\xef\xbf\xbd » (attendu est, ouest ou none)"},
        {"--\xff=1", "option inconnue « --\xef\xbf\xbd »"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command = EmulatorWords();
        command.push_back(QUORVEL_TICK);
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
    EXPECT_NE(all.find("Codes de sortie"), std::string::npos);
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
        command.push_back(QUORVEL_TICK);
        for (const QString& argument : arguments)
            command.push_back(argument.toStdString());
        const TProcessResult run = RunProgram(command, std::chrono::seconds(30), "/dev/full");
        ASSERT_FALSE(run.timedOut) << row;
        EXPECT_EQ(run.exitCode, 1) << row;
        EXPECT_EQ(run.err, "quorvel-tick : écriture impossible de la sortie\n") << row;
    }
}

// --zone=auto and --summer=auto take the time zone the environment names.
TEST(QuorvelTick, AutoZoneAndSummerFollowTheSystemsZoneAtTheInstant)
{
    struct Case {
        const char* tz;
        const char* at;
        std::string universalTimeLine; // "" for bad usage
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
        {"Asia/Kolkata", "2024-07-01T12:00:00", ""},       // +5 h 30: no zone item gives it
        {"Pacific/Kiritimati", "2024-07-01T12:00:00", ""}, // +14
    };
    for (const Case& c : cases) {
        qputenv("TZ", c.tz);
        const TickRun run = RunTick(
            {QStringLiteral("--at=%1").arg(QLatin1String(c.at)), "--locale=fr_FR", "--zone=auto", "--summer=auto"});
        if (c.universalTimeLine.empty()) {
            EXPECT_EQ(run.exitCode, 2) << c.tz << " " << c.at;
            EXPECT_EQ(run.out, "") << c.tz << " " << c.at;
            EXPECT_NE(run.err.find(c.tz), std::string::npos) << c.tz << ": the message names the zone\n" << run.err;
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
