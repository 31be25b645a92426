// quorvel-tick taking the observer's choices from the settings file beside it. The
// tool looks for the file beside its own executable, so every test runs a copy of it
// in a fresh temporary folder; a second copy with no file beside it, given the same
// choices as options, says what the first must print.

#include "ToolCopy.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// The instant and locale of the worked example, given in every run.
const QStringList kInstant = {"--at=2021-02-15T21:30:15", "--locale=fr_FR"};

// What the tool prints with the choices given as options and no file beside it.
TickRun RunWithoutFile(const QStringList& options)
{
    const ToolCopy bare(kInstant);
    return bare.Run(options);
}

TEST(QuorvelTickSettings, TheWorkedExampleFromTheFile)
{
    // Zone "+1", summer "+0", 2 deg 20' east at 21:30:15 on 15/02/2021: the tick the
    // clock's description works through.
    const ToolCopy tool(kInstant);
    tool.WriteSettings("13\r\n0\r\n2\r\n20\r\n0\r\n");
    const TickRun run = tool.Run({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, kWorkedExampleOutput);
    EXPECT_EQ(run.err, "");
}

struct SettingsCase {
    const char* name;
    std::string file;
    QStringList options;    // given to the tool with the file beside it
    QStringList equivalent; // the same choices, all five as options
};

const SettingsCase kSettingsCases[] = {
    {"summer time and west, LF line ends",
     "13\n1\n2\n20\n1\n",
     {},
     {"--zone=+1", "--summer=+1", "--degrees=2", "--minutes=20", "--side=ouest"}},
    // -1 leaves the zone selector as created (nothing selected) and the summer one on
    // "+0"; an edit text that does not parse counts 0; -3 checks no side.
    {"nothing selected",
     "-1\r\n-1\r\n\r\n12a\r\n-3\r\n",
     {},
     {"--zone=none", "--summer=+0", "--degrees=0", "--minutes=0", "--side=none"}},
    // Items beyond the selectors' lists select nothing; 7 checks the last side.
    {"items out of range",
     "30\r\n5\r\n$1F\r\n  7\r\n7\r\n",
     {},
     {"--zone=none", "--summer=none", "--degrees=31", "--minutes=7", "--side=ouest"}},
    {"partial values of lines 1 and 2",
     "5 \r\n1x\r\n-3\r\n45\r\n0",
     {},
     {"--zone=-7", "--summer=+1", "--degrees=-3", "--minutes=45", "--side=est"}},
    {"a zone given as option",
     "13\r\n1\r\n2\r\n20\r\n1\r\n",
     {"--zone=-5"},
     {"--zone=-5", "--summer=+1", "--degrees=2", "--minutes=20", "--side=ouest"}},
    {"summer and side given as options",
     "13\r\n1\r\n2\r\n20\r\n1\r\n",
     {"--summer=none", "--side=est"},
     {"--zone=+1", "--summer=none", "--degrees=2", "--minutes=20", "--side=est"}},
    {"longitude given as options",
     "13\r\n1\r\n2\r\n20\r\n1\r\n",
     {"--degrees=0x0C", "--minutes=$1F"},
     {"--zone=+1", "--summer=+1", "--degrees=12", "--minutes=31", "--side=ouest"}},
};

TEST(QuorvelTickSettings, TakesWhatTheOptionsLeaveOpenFromTheFile)
{
    const TickRun defaults = RunWithoutFile({});
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(c.name);
        const ToolCopy tool(kInstant);
        tool.WriteSettings(c.file);
        const TickRun fromFile = tool.Run(c.options);
        const TickRun expected = RunWithoutFile(c.equivalent);
        EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
        EXPECT_EQ(fromFile.err, expected.err); // a longitude out of range is marked alike
        EXPECT_EQ(fromFile.out, expected.out);
        EXPECT_NE(fromFile.out, defaults.out) << "the case does not tell the file from the defaults";
        EXPECT_EQ(tool.ReadSettings(), c.file) << "the tool never writes the file";
    }
}

TEST(QuorvelTickSettings, AFolderNamedLikeTheFileIsNoSettingsFile)
{
    const ToolCopy tool(kInstant);
    ASSERT_TRUE(QDir().mkdir(tool.SettingsPath()));
    const TickRun run = tool.Run({});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, RunWithoutFile({}).out);
}

TEST(QuorvelTickSettings, ABrokenFileIsReportedWithStatus2)
{
    // The message on its line after the tool's name, then where the error lies; the
    // character 26 of a short file shown as its picture, ␚.
    const std::string notAnInteger = " n'est pas une valeur enti\xC3\xA8re correcte.\n";
    const std::string eofShown = "\xE2\x90\x9A";
    struct Case {
        const char* name;
        std::string file;
        QStringList options;
        std::string err;
    };
    const Case cases[] = {
        {"line 5 not an integer", "13\r\n1\r\n2\r\n20\r\nabc\r\n", {}, "'abc'" + notAnInteger},
        {"empty file", "", {}, "'" + eofShown + "'" + notAnInteger},
        {"four lines", "13\r\n1\r\n2\r\n20\r\n", {"--zone=+1", "--side=est"}, "''" + notAnInteger},
        // Quoted short (60 characters and an ellipsis), a NUL byte shown as ␀.
        {"a 5 MB fifth line after a NUL byte",
         "13\r\n1\r\n2\r\n20\r\n" + std::string(1, '\0') + std::string(5'000'000, 'x') + "\r\n",
         {},
         "'\xE2\x90\x80" + std::string(59, 'x') + "\xE2\x80\xA6'" + notAnInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolCopy tool(kInstant);
        tool.WriteSettings(c.file);
        const TickRun run = tool.Run(c.options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        const std::string where = QFileInfo(tool.SettingsPath()).canonicalFilePath().toStdString();
        EXPECT_EQ(run.err, "quorvel-tick : " + c.err + "Fichier : " + where + ", ligne 5\n");
        EXPECT_EQ(tool.ReadSettings(), c.file);
    }
}

TEST(QuorvelTickSettings, ABrokenFileIsNotReadWhenEveryChoiceIsGiven)
{
    const QStringList everyChoice = {"--zone=+1", "--summer=+0", "--degrees=2", "--minutes=20", "--side=est"};
    const ToolCopy tool(kInstant);
    tool.WriteSettings("13\r\n1\r\n2\r\n20\r\nabc\r\n");
    const TickRun run = tool.Run(everyChoice);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, RunWithoutFile(everyChoice).out);
}

TEST(QuorvelTickSettings, BadUsageIsReportedBeforeTheFileIsRead)
{
    const ToolCopy tool(kInstant);
    tool.WriteSettings("13\r\n1\r\n2\r\n20\r\nabc\r\n");
    const TickRun run = tool.Run({"--zone=+13"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(
        run.err,
        "quorvel-tick : fuseau horaire invalide « +13 » (attendu de -12 à +12, aucun ou auto) ; essayez --help\n");
}

} // namespace
