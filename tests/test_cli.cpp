// quorvel-tick run as a process, as a script would run it.

#include "ToolCopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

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

TEST(QuorvelTick, RejectsBadUsageWithStatus2AndNothingOnStdout)
{
    struct Case {
        QStringList arguments;
        std::string named; // the bad value, named on the first line of stderr
    };
    const Case cases[] = {
        {{"--bogus"}, "bogus"},
        {{"--zone"}, "zone"},
        {{"--at=2021-02-30T25:00:00"}, "2021-02-30T25:00:00"},
        {{"--at=2021-02-15 21:30:15"}, "2021-02-15 21:30:15"},
        {{"--at=2021-02-15T21:30"}, "2021-02-15T21:30"},
        {{"--zone=+13"}, "+13"},
        {{"--zone=1"}, "'1'"},
        {{"--summer=+2"}, "+2"},
        {{"--side=nord"}, "nord"},
        {{"--locale=xx_notalocale"}, "xx_notalocale"},
        {{"stray"}, "stray"},
    };
    for (const Case& c : cases) {
        const TickRun run = RunTick(c.arguments);
        const std::string firstLine = run.err.substr(0, run.err.find('\n'));
        EXPECT_EQ(run.exitCode, 2) << c.named;
        EXPECT_EQ(run.out, "") << c.named;
        EXPECT_NE(firstLine.find(c.named), std::string::npos) << firstLine;
        EXPECT_NE(run.err.find("Usage:"), std::string::npos) << c.named;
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
