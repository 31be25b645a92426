#include "Settings.h"

#include "IntegerText.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> NamesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

unsigned PermissionBits(const std::string& path)
{
    struct stat status { };
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

// Values no load produces by itself: a field still holding one was never read.
constexpr std::int32_t kUnwrittenZone = 777;
constexpr std::int32_t kUnwrittenSummer = 888;

// What a load read, written down like the five lines of the file: the zone offset and
// summer index as line 3 finds them, then each control's text or index. A line the
// load never reached has no entry.
struct LoadOutcome {
    std::int32_t zoneOffset = kUnwrittenZone;
    std::int32_t summerIndex = kUnwrittenSummer;
    std::vector<std::string> effects;
    std::string error;  // "" when the load completed
    int inOutCode = 0;  // the EInOutError code, 0 for none
    int errorLine = -1; // the line the load stopped at, -1 when it completed
};

LoadOutcome Load(const std::string& path)
{
    const TSettingsRead read = LoadSettings(path);
    LoadOutcome outcome;
    outcome.zoneOffset = read.zoneIndex ? ZoneOffsetOfItem(*read.zoneIndex) : kUnwrittenZone;
    outcome.summerIndex = read.summerIndex.value_or(kUnwrittenSummer);
    if (read.degreesText) {
        outcome.effects.push_back("zone " + DecimalText(outcome.zoneOffset));
        outcome.effects.push_back("summer " + DecimalText(outcome.summerIndex));
        outcome.effects.push_back("degrees '" + *read.degreesText + "'");
    }
    if (read.minutesText)
        outcome.effects.push_back("minutes '" + *read.minutesText + "'");
    if (read.eastWestIndex)
        outcome.effects.push_back("side " + DecimalText(*read.eastWestIndex));
    if (read.error) {
        outcome.error = read.error->message;
        outcome.inOutCode = read.error->inOutCode;
        outcome.errorLine = read.error->line;
    }
    return outcome;
}

std::string NotAnInteger(const std::string& line)
{
    return "'" + line + "' n'est pas une valeur enti\xC3\xA8re correcte";
}

const std::string kEof = "\x1a"; // what a read past the last line gives from the second time on
// The same character as a message shows it: its picture, U+241A.
const std::string kEofShown = "\xE2\x90\x9A";

struct LoadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> effects; // zone offset and summer index as line 3 found them, then the controls
    std::string error;
};

const std::vector<std::string> kWorkedExampleEffects = {"zone 1", "summer 1", "degrees '2'", "minutes '20'", "side 0"};

const LoadCase kLoadCases[] = {
    // 2 deg 20' east, zone "+1", summer time chosen.
    {"worked example", "13\r\n1\r\n2\r\n20\r\n0\r\n", kWorkedExampleEffects, ""},
    {"LF line ends", "13\n1\n2\n20\n0\n", kWorkedExampleEffects, ""},
    {"mixed line ends", "13\n1\r\n2\n20\r\n0", kWorkedExampleEffects, ""},
    {"fifth line without line end", "13\r\n1\r\n2\r\n20\r\n0", kWorkedExampleEffects, ""},
    {"lines after the fifth", "13\r\n1\r\n2\r\n20\r\n0\r\nrubbish\r\n", kWorkedExampleEffects, ""},
    {"a lone CR is dropped inside its line", "1\r3\r\n1\r\n2\r\r\n2\r0\r\n\r0\r\n", kWorkedExampleEffects, ""},
    {"CR-only line ends make one line",
     "13\r1\r2\r20\r0\r",
     {"zone 1312188", "summer 0", "degrees '\x1a'", "minutes '\x1a'"},
     NotAnInteger(kEofShown)},
    {"empty file", "", {"zone -12", "summer 0", "degrees '\x1a'", "minutes '\x1a'"}, NotAnInteger(kEofShown)},
    {"two lines", "13\r\n1\r\n", {"zone 1", "summer 1", "degrees ''", "minutes '\x1a'"}, NotAnInteger(kEofShown)},
    {"four lines", "13\r\n1\r\n2\r\n20\r\n", {"zone 1", "summer 1", "degrees '2'", "minutes '20'"}, NotAnInteger("")},
    {"four lines, the last without line end",
     "13\r\n1\r\n2\r\n20",
     {"zone 1", "summer 1", "degrees '2'", "minutes '20'"},
     NotAnInteger(kEofShown)},
    {"line 5 of 7 checks ouest",
     "13\r\n1\r\n2\r\n20\r\n7\r\n",
     {"zone 1", "summer 1", "degrees '2'", "minutes '20'", "side 1"},
     ""},
    {"line 5 of -3 checks nothing",
     "13\r\n1\r\n2\r\n20\r\n-3\r\n",
     {"zone 1", "summer 1", "degrees '2'", "minutes '20'", "side -1"},
     ""},
    {"line 5 at the 32-bit limits",
     "0\r\n0\r\n0\r\n0\r\n-2147483648\r\n",
     {"zone -12", "summer 0", "degrees '0'", "minutes '0'", "side -1"},
     ""},
    {"line 5 in hexadecimal",
     "0\r\n0\r\n0\r\n0\r\n$7FFFFFFF\r\n",
     {"zone -12", "summer 0", "degrees '0'", "minutes '0'", "side 1"},
     ""},
    {"line 5 not an integer",
     "13\r\n1\r\n2\r\n20\r\nabc\r\n",
     {"zone 1", "summer 1", "degrees '2'", "minutes '20'"},
     NotAnInteger("abc")},
    {"line 5 with a trailing space",
     "13\r\n1\r\n2\r\n20\r\n1 \r\n",
     {"zone 1", "summer 1", "degrees '2'", "minutes '20'"},
     NotAnInteger("1 ")},
    {"lines 1 and 2 give partial values", "13 \r\n1x\r\n2\r\n20\r\n0\r\n", kWorkedExampleEffects, ""},
    {"lines 1 and 2 not numbers at all",
     "abc\r\n\r\n\r\n\r\n0\r\n",
     {"zone -12", "summer 0", "degrees ''", "minutes ''", "side 0"},
     ""},
    {"nothing selected anywhere",
     "-1\r\n-1\r\n\r\n\r\n-1\r\n",
     {"zone -13", "summer -1", "degrees ''", "minutes ''", "side -1"},
     ""},
    // Item index -2147483648 minus 12 wraps round like the 32-bit arithmetic.
    {"line 1 at the 32-bit limit",
     "-2147483648\r\n0\r\n\r\n\r\n0\r\n",
     {"zone 2147483636", "summer 0", "degrees ''", "minutes ''", "side 0"},
     ""},
    {"bytes kept as they are",
     "13\r\n1\r\n\xe9"
     "2 \t\r\n2\x1a"
     "\0"
     "0\x1b\r\n0\r\n"s,
     {"zone 1", "summer 1",
      "degrees '\xe9"
      "2 \t'",
      "minutes '2\x1a"
      "\0"
      "0\x1b'"s,
      "side 0"},
     ""},
};

TEST(LoadSettings, FollowsTheLineTable)
{
    TempFolder folder;
    for (const LoadCase& c : kLoadCases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder.File(), c.bytes);
        const LoadOutcome outcome = Load(folder.File());
        EXPECT_EQ(outcome.effects, c.effects);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.inOutCode, 0);
        // Every error of the table is a fifth line that is not an integer.
        EXPECT_EQ(outcome.errorLine, c.error.empty() ? -1 : 5);
        // What line 3 found is what the load leaves: an error at line 5 takes nothing back.
        EXPECT_EQ(outcome.effects.at(0), "zone " + DecimalText(outcome.zoneOffset));
        EXPECT_EQ(outcome.effects.at(1), "summer " + DecimalText(outcome.summerIndex));
    }
}

TEST(LoadSettings, ReadsPastLinesOfAnyLengthKeepingTheirStart)
{
    // Lengths around the size of a read block put the CR LF of line 3 across a block
    // boundary, and a line of a megabyte spans many blocks. Of a line, its first
    // kMaxSettingsLineBytes are kept; the lines after it are read as ever.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 4080; n <= 4100; ++n)
        lengths.push_back(n);
    lengths.push_back(std::size_t{1} << 20);

    TempFolder folder;
    for (const std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string longLine(length, '7');
        WriteBytes(folder.File(), "13\r\n1\r\n" + longLine + "\r\n20\r\n1\r\n");
        const LoadOutcome outcome = Load(folder.File());
        ASSERT_EQ(outcome.effects.size(), 5u);
        EXPECT_TRUE(outcome.effects[2] == "degrees '" + longLine.substr(0, kMaxSettingsLineBytes) + "'")
            << "line 3 not read up to the cap";
        EXPECT_EQ(outcome.effects[3], "minutes '20'");
        EXPECT_EQ(outcome.effects[4], "side 1");
        EXPECT_EQ(outcome.error, "");
    }
}

TEST(LoadSettings, RaisesTheInputOutputErrorOfTheRealCause)
{
    TempFolder folder;
    WriteBytes(folder.File("plain"), "0\r\n");
    fs::create_directory(folder.File("folder"));

    struct Case {
        std::string path;
        int code;
        std::string message;
        int line; // 0: the file could not be opened
    };
    const Case cases[] = {
        {folder.File("missing"), 2, "Fichier introuvable", 0},
        // A folder opens for reading; its first read fails.
        {folder.File("folder"), 5, "Acc\xC3\xA8s au fichier refus\xC3\xA9", 1},
        {folder.File("plain") + "/" + kSettingsFileName, 3, "Nom de fichier incorrect", 0},
        {folder.File(std::string(300, 'n')), 3, "Nom de fichier incorrect", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const LoadOutcome outcome = Load(c.path);
        EXPECT_EQ(outcome.inOutCode, c.code);
        EXPECT_EQ(outcome.error, c.message);
        EXPECT_TRUE(outcome.effects.empty());
        EXPECT_EQ(outcome.errorLine, c.line);
        EXPECT_EQ(outcome.zoneOffset, kUnwrittenZone);
        EXPECT_EQ(outcome.summerIndex, kUnwrittenSummer);
    }
}

TEST(LoadSettings, ReportsTooManyOpenFiles)
{
    TempFolder folder;
    WriteBytes(folder.File(), "13\r\n1\r\n2\r\n20\r\n0\r\n");

    // In a child, so that using up every descriptor harms nothing else; its exit
    // status carries the error code.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Everything the load needs besides the file is made while descriptors remain
        // (the sanitizers' checks open files of their own).
        const std::string path = folder.File();
        // UndefinedBehaviorSanitizer checks an object's dynamic type through a pipe
        // the first time it meets that type, and reports a false "invalid vptr" when
        // no descriptor is left for the pipe: let it meet the error type now, and
        // (clang's check) the call of what() through the standard base the load's
        // error handling makes.
        const EInOutError warmUpError(4);
        [[maybe_unused]] const int warmUp = warmUpError.code();
        const std::runtime_error& warmUpBase = warmUpError;
        [[maybe_unused]] const char* const warmUpText = warmUpBase.what();
        const rlimit few{32, 32};
        if (setrlimit(RLIMIT_NOFILE, &few) != 0)
            _exit(99);
        while (dup(0) >= 0) { }
        try {
            const TSettingsRead read = LoadSettings(path);
            if (!read.error)
                _exit(0);
            _exit(read.error->message == "Trop de fichiers ouverts" && read.error->line == 0 ? read.error->inOutCode
                                                                                             : 98);
        } catch (...) {
            _exit(97);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
}

std::size_t OpenDescriptorCount()
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST(LoadSettings, ClosesTheFileOnEveryPath)
{
    TempFolder folder;
    const std::string files[] = {"13\r\n1\r\n2\r\n20\r\n0\r\n", "13\r\n1\r\n2\r\n20\r\nabc\r\n", ""};
    const std::size_t before = OpenDescriptorCount();
    for (const std::string& bytes : files) {
        WriteBytes(folder.File(), bytes);
        Load(folder.File());
    }
    Load(folder.File("missing"));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(InOutError, CarriesThePlatformsFrenchMessage)
{
    const std::pair<int, std::string> cases[] = {
        {2, "Fichier introuvable"},
        {3, "Nom de fichier incorrect"},
        {4, "Trop de fichiers ouverts"},
        {5, "Acc\xC3\xA8s au fichier refus\xC3\xA9"},
        {100, "Lecture au-del\xC3\xA0 de la fin de fichier"},
        {101, "Disque plein"},
        {106, "Saisie num\xC3\xA9rique incorrecte"},
        {30, "Erreur E/S 30"},
        {1, "Erreur E/S 1"},
        {-7, "Erreur E/S -7"},
    };
    for (const auto& [code, message] : cases) {
        const EInOutError error(code);
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(std::string(error.what()), message) << code;
    }
}

TEST(InOutError, CodeComesFromTheOperatingSystemsErrorNumber)
{
    const std::pair<int, int> cases[] = {
        {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EINVAL, 3},   {ELOOP, 3}, {EMFILE, 4}, {ENFILE, 4},  {EACCES, 5},
        {EPERM, 5},  {EISDIR, 5},  {EROFS, 5},        {ENOSPC, 101}, {EIO, 30},  {EBADF, 31}, {ENOMEM, 31},
    };
    for (const auto& [osError, code] : cases)
        EXPECT_EQ(InOutErrorCode(osError), code) << "errno " << osError;
}

TEST(SettingsPath, IsTheFileBesideTheExecutable)
{
    // Where the build put the programs, as the test runner says: not found again the
    // way the code under test finds it.
    const char* programs = std::getenv("QUORVEL_PROGRAMS_DIR");
    if (programs == nullptr)
        GTEST_SKIP() << "QUORVEL_PROGRAMS_DIR unset: run through ctest";
    const fs::path folder = fs::canonical(programs);
    EXPECT_EQ(SettingsPath(), (folder / "config_quorvel.txt").string());
}

TEST(SettingsFileExists, CountsOnlyFiles)
{
    TempFolder folder;
    WriteBytes(folder.File("file"), "");
    fs::create_directory(folder.File("folder"));
    fs::create_symlink(folder.File("file"), folder.File("link to file"));
    fs::create_symlink(folder.File("folder"), folder.File("link to folder"));
    fs::create_symlink(folder.File("missing"), folder.File("dangling link"));

    const std::pair<std::string, bool> cases[] = {
        {"file", true},         {"missing", false},        {"folder", false},
        {"link to file", true}, {"link to folder", false}, {"dangling link", false},
    };
    for (const auto& [name, exists] : cases)
        EXPECT_EQ(SettingsFileExists(folder.File(name)), exists) << name;
}

TEST(SaveSettings, WritesTheFiveLinesWithCrLf)
{
    struct Case {
        TSettingsValues values;
        std::string bytes;
    };
    const Case cases[] = {
        {{13, 1, "2", "20", 0}, "13\r\n1\r\n2\r\n20\r\n0\r\n"},
        {{-1, -1, "", "", -1}, "-1\r\n-1\r\n\r\n\r\n-1\r\n"},
        {{0, 0, " 7", "12a", 1}, "0\r\n0\r\n 7\r\n12a\r\n1\r\n"},
        {{INT_MIN, INT_MAX, "\xe9", "$1F", 5}, "-2147483648\r\n2147483647\r\n\xe9\r\n$1F\r\n5\r\n"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SaveSettings(folder.File(), c.values);
        EXPECT_EQ(ReadBytes(folder.File()), c.bytes);
    }
}

TEST(SaveSettings, WhatItWritesLoadsBackToTheSameStates)
{
    // Edit texts as the window's change handling leaves them (texts that parse).
    const TSettingsValues cases[] = {
        {13, 1, "2", "20", 0},
        {-1, -1, "0", "0", -1},
        {0, 0, "-179", "$3B", 1},
        {24, 1, "0x1F", "  7", 0},
    };
    TempFolder folder;
    for (const TSettingsValues& saved : cases) {
        SaveSettings(folder.File(), saved);
        const LoadOutcome outcome = Load(folder.File());
        SCOPED_TRACE(saved.degreesText);
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.zoneOffset + 12, saved.zoneIndex);
        EXPECT_EQ(outcome.summerIndex, saved.summerIndex);
        const std::vector<std::string> controls(outcome.effects.begin() + 2, outcome.effects.end());
        EXPECT_EQ(controls, (std::vector<std::string>{"degrees '" + saved.degreesText + "'",
                                                      "minutes '" + saved.minutesText + "'",
                                                      "side " + DecimalText(saved.eastWestIndex)}));
    }
}

TEST(SaveSettings, ReplacesTheOldFileWholeAndKeepsItsPermissions)
{
    TempFolder folder;
    WriteBytes(folder.File(), "a much longer old text than the new one\r\n\r\n\r\n\r\n\r\n\r\n");
    chmod(folder.File().c_str(), 0640);

    SaveSettings(folder.File(), {13, 1, "2", "20", 0});

    EXPECT_EQ(ReadBytes(folder.File()), "13\r\n1\r\n2\r\n20\r\n0\r\n");
    EXPECT_EQ(PermissionBits(folder.File()), 0640u);
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{kSettingsFileName}); // no temporary file left
}

TEST(SaveSettings, CreatesTheFileWhenThereIsNone)
{
    TempFolder folder;
    SaveSettings(folder.File(), {13, 1, "2", "20", 0});
    EXPECT_EQ(ReadBytes(folder.File()), "13\r\n1\r\n2\r\n20\r\n0\r\n");
    EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{kSettingsFileName});
}

TEST(SaveSettings, WritesThroughASymbolicLink)
{
    TempFolder folder;
    fs::create_directory(folder.File("elsewhere"));
    const std::string target = folder.File("elsewhere/kept.txt");
    WriteBytes(target, "old\r\n");
    fs::create_symlink(target, folder.File());

    SaveSettings(folder.File(), {13, 1, "2", "20", 0});

    EXPECT_TRUE(fs::is_symlink(folder.File()));
    EXPECT_EQ(ReadBytes(target), "13\r\n1\r\n2\r\n20\r\n0\r\n");
    EXPECT_EQ(NamesIn(folder.path() / "elsewhere"), std::vector<std::string>{"kept.txt"});
}

TEST(SaveSettings, LeavesWhatItMayNotReplaceAlone)
{
    const std::string old = "13\r\n1\r\n2\r\n20\r\n0\r\n";
    const TSettingsValues values{0, 0, "5", "5", 1};

    {
        SCOPED_TRACE("read-only file: no write bit stops everyone, the superuser too");
        TempFolder folder;
        WriteBytes(folder.File(), old);
        chmod(folder.File().c_str(), 0444);
        SaveSettings(folder.File(), values);
        EXPECT_EQ(ReadBytes(folder.File()), old);
        EXPECT_EQ(PermissionBits(folder.File()), 0444u);
        EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{kSettingsFileName});
    }
    {
        SCOPED_TRACE("a folder with the file's name");
        TempFolder folder;
        fs::create_directory(folder.File());
        SaveSettings(folder.File(), values);
        EXPECT_TRUE(fs::is_directory(folder.File()));
        EXPECT_TRUE(fs::is_empty(folder.File()));
        EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{kSettingsFileName});
    }
    {
        SCOPED_TRACE("a folder that does not exist");
        TempFolder folder;
        SaveSettings(folder.File("missing/" + std::string(kSettingsFileName)), values);
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

// Runs SaveSettings in a child process as an unprivileged user: the superuser passes
// every permission check, so a folder's missing write permission only shows for
// someone else. Returns the child's exit status (0 when it ran the save).
int SaveAsUnprivilegedUser(const std::string& path, const TSettingsValues& values)
{
    std::optional<std::pair<uid_t, gid_t>> nobody;
    if (geteuid() == 0) {
        const passwd* entry = getpwnam("nobody");
        if (entry == nullptr)
            return 90;
        nobody = {entry->pw_uid, entry->pw_gid};
    }
    const pid_t child = fork();
    if (child < 0)
        return 91;
    if (child == 0) {
        if (nobody) {
            if (setgroups(0, nullptr) != 0 || setresgid(nobody->second, nobody->second, nobody->second) != 0
                || setresuid(nobody->first, nobody->first, nobody->first) != 0 || geteuid() == 0)
                _exit(92);
        }
        SaveSettings(path, values);
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 93;
    return WEXITSTATUS(status);
}

TEST(SaveSettings, LeavesAFileInAReadOnlyFolderAlone)
{
    const std::string old = "13\r\n1\r\n2\r\n20\r\n0\r\n";
    const TSettingsValues values{0, 0, "5", "5", 1};
    TempFolder base;
    fs::permissions(base.path(), fs::perms(0755)); // the unprivileged user must reach the folders

    // Same file, same user; only the folder's write permission differs. The writable
    // folder shows that the user could save at all.
    struct Case {
        const char* folder;
        fs::perms mode;
        bool replaced;
    };
    const Case cases[] = {{"writable", fs::perms(0777), true}, {"read-only", fs::perms(0555), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = base.path() / c.folder;
        const std::string file = (folder / kSettingsFileName).string();
        fs::create_directory(folder);
        WriteBytes(file, old);
        fs::permissions(file, fs::perms(0666));
        fs::permissions(folder, c.mode);
        // The file is the saving user's own: a file of another user is never replaced.
        if (const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr) {
            ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }

        ASSERT_EQ(SaveAsUnprivilegedUser(file, values), 0);

        EXPECT_EQ(ReadBytes(file) != old, c.replaced);
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{kSettingsFileName});
    }
}

TEST(SaveSettings, AFailureHalfWayLeavesThePreviousFileWhole)
{
    const std::string old = "13\r\n1\r\n2\r\n20\r\n0\r\n";
    const TSettingsValues values{24, 0, "179", "59", 1};
    const std::string text = "24\r\n0\r\n179\r\n59\r\n1\r\n";

    TempFolder folder;
    for (const std::size_t written : {std::size_t{0}, std::size_t{1}, std::size_t{9}, text.size() - 1}) {
        SCOPED_TRACE(written);
        WriteBytes(folder.File(), old);
        InjectSaveWriteFailureForTesting(written);
        SaveSettings(folder.File(), values);
        InjectSaveWriteFailureForTesting(std::nullopt);
        EXPECT_EQ(ReadBytes(folder.File()), old);
        EXPECT_EQ(NamesIn(folder.path()), std::vector<std::string>{kSettingsFileName});
    }

    // The same seam, with room for the whole text, saves it.
    InjectSaveWriteFailureForTesting(text.size());
    SaveSettings(folder.File(), values);
    InjectSaveWriteFailureForTesting(std::nullopt);
    EXPECT_EQ(ReadBytes(folder.File()), text);
}

// A process id that no process holds any more: a child that has ended and been
// reaped (ids are handed out in turn, so it is not reused within the test).
pid_t EndedProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A child that runs until it is stopped, standing for another clock saving right now.
class RunningProcess {
public:
    RunningProcess()
        : pid_(fork())
    {
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
    }
    ~RunningProcess()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

TEST(SaveSettings, RemovesTheTemporaryFilesOfSavesWhoseProcessIsGone)
{
    const std::string ended = DecimalText(EndedProcessId());
    const RunningProcess other;
    const std::string running = DecimalText(other.pid());
    const std::string ours = DecimalText(getpid());
    const std::string base = std::string(kSettingsFileName) + ".tmp-";

    enum Kind { kFile, kFolder, kLink };
    struct Case {
        std::string name;
        Kind kind;
        bool removed;
    };
    const Case cases[] = {
        {base + ended + "-0", kFile, true},
        {base + ended + "-99", kFile, true},
        {base + ended + "-7", kFile, true},
        {base + running + "-0", kFile, false}, // another clock's save in progress
        {base + ours + "-3", kFile, false},    // this process runs
        {base + "1-0", kFile, false},          // init always runs
        {base + "0-0", kFile, false},          // 0 is no process (kill would reach our group)
        {base + "-" + ended + "-0", kFile, false},
        {base + "+" + ended + "-0", kFile, false},
        {base + " " + ended + "-0", kFile, false},
        {base + ended, kFile, false},
        {base + ended + "-", kFile, false},
        {base + ended + "-0x", kFile, false},
        {base + ended + "-0.bak", kFile, false},
        {base + ended + "--0", kFile, false},
        {base + ended + "-0-1", kFile, false},
        {base + "99999999999-0", kFile, false}, // beyond any process id
        {base + "2147483648-0", kFile, false},
        {"other.txt.tmp-" + ended + "-0", kFile, false},
        {"x" + base + ended + "-0", kFile, false},
        {std::string(kSettingsFileName) + ".TMP-" + ended + "-0", kFile, false},
        {base + ended + "-1", kFolder, false},
        {base + ended + "-2", kLink, false},
    };

    TempFolder folder;
    for (const Case& c : cases) {
        switch (c.kind) {
        case kFile:
            WriteBytes(folder.File(c.name), "13\r\n");
            break;
        case kFolder:
            fs::create_directory(folder.File(c.name));
            break;
        case kLink:
            fs::create_symlink(folder.File("link-target"), folder.File(c.name));
            WriteBytes(folder.File("link-target"), "kept\r\n");
            break;
        }
    }

    SaveSettings(folder.File(), {13, 1, "2", "20", 0});

    EXPECT_EQ(ReadBytes(folder.File()), "13\r\n1\r\n2\r\n20\r\n0\r\n");
    for (const Case& c : cases)
        EXPECT_EQ(!fs::exists(fs::symlink_status(folder.File(c.name))), c.removed) << c.name;
    EXPECT_EQ(ReadBytes(folder.File("link-target")), "kept\r\n");
}

TEST(SaveSettings, RemovesLeftoversBesideTheFileALinkLeadsTo)
{
    const std::string leftover = std::string("kept.txt.tmp-") + DecimalText(EndedProcessId()) + "-0";
    TempFolder folder;
    fs::create_directory(folder.File("elsewhere"));
    WriteBytes(folder.File("elsewhere/kept.txt"), "old\r\n");
    WriteBytes(folder.File("elsewhere/" + leftover), "13\r\n");
    fs::create_symlink(folder.File("elsewhere/kept.txt"), folder.File());

    SaveSettings(folder.File(), {13, 1, "2", "20", 0});

    EXPECT_EQ(NamesIn(folder.path() / "elsewhere"), std::vector<std::string>{"kept.txt"});
}

TEST(SaveSettings, AFailedFirstSaveLeavesNoFile)
{
    TempFolder folder;
    InjectSaveWriteFailureForTesting(5);
    SaveSettings(folder.File(), {13, 1, "2", "20", 0});
    InjectSaveWriteFailureForTesting(std::nullopt);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

} // namespace
