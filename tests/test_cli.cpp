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

} // namespace
