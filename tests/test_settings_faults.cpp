// What the settings file keeps and what the observer is told when things go wrong:
// hostile lines at load, and saves that cannot or must not happen (a full disk, a
// folder gone, a folder, pipe or loop of links named like the file, a file or link of
// another user). Each case reads the file's bytes back and the outcome's French text.

#include "ErrorReportText.h"
#include "Settings.h"
#include "TempFolder.h"
#include "VisibleText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

// Gives one string for the state of the path as well as for its bytes, so that a test can compare
// both with a single expectation. A named pipe must not be passed here: opening one for reading
// waits until somebody opens it for writing, so callers check for a pipe first.
std::string ReadBytes(const std::string& path)
{
    // With an error code these calls do not throw. A loop of links then counts as no folder, the
    // stream below fails to open, and the result is "(unreadable)".
    std::error_code error;
    if (fs::is_directory(path, error))
        return fs::is_empty(path, error) ? "(empty folder)" : "(folder)";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "(unreadable)";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::string kOld = "13\r\n1\r\n2\r\n20\r\n0\r\n";
// kNewText is this value written out, each of the five fields followed by CR LF. Change the two
// together, or every case that compares the saved bytes fails.
const TSettingsValues kNew{0, 0, "5", "5", 1};
const std::string kNewText = "0\r\n0\r\n5\r\n5\r\n1\r\n";

// ---------------------------------------------------------------- quoting

TEST(VisibleText, ShowsEveryCharacterAndCutsLongTexts)
{
    struct Case {
        std::string text;
        // Counts characters, not bytes, and the ellipsis comes on top of it: three two-byte
        // letters with a max of 2 give two letters, four bytes, and then the ellipsis.
        std::size_t max;
        std::string shown;
    };
    // Some literals are split because a hexadecimal escape takes in every hex digit that follows
    // it: "\x9B1m" in one piece would read the 1 as part of the escape. The s suffix on the NUL
    // case keeps the length, since a plain literal would end at the NUL. A text of exactly 60
    // characters stays as it is, and one of 61 is cut.
    const Case cases[] = {
        {"abc", 60, "abc"},
        {"\x1a", 60, "\xE2\x90\x9A"}, // the end-of-file character: ␚
        {"a\nb\rc", 60,
         "a\xE2\x90\x8A"
         "b\xE2\x90\x8D"
         "c"},                                          // ␊ ␍: one line stays one line
        {"\x1b[31mrouge", 60, "\xE2\x90\x9B[31mrouge"}, // ␛: no terminal command
        {"a\0b"s, 60,
         "a\xE2\x90\x80"
         "b"},                        // NUL: ␀, the text goes on
        {"\x7f", 60, "\xE2\x90\xA1"}, // DEL: ␡
        {"\xC2\x9B"
         "1m",
         60,
         "\xEF\xBF\xBD"
         "1m"},                                         // C1 CSI: �
        {"\xE9t\xE9", 60, "\xEF\xBF\xBDt\xEF\xBF\xBD"}, // not UTF-8: �
        {"\xC3\xA9t\xC3\xA9", 60, "\xC3\xA9t\xC3\xA9"}, // UTF-8 kept
        {"\xE2\x82", 60, "\xEF\xBF\xBD\xEF\xBF\xBD"},   // a cut sequence
        {std::string(61, '7'), 60, std::string(60, '7') + "\xE2\x80\xA6"},
        {std::string(60, '7'), 60, std::string(60, '7')},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"}, // characters, not bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisibleText(c.text, c.max), c.shown) << c.text;
}

// ---------------------------------------------------------------- hostile lines at load

TEST(LoadFaults, AFifthLineIsQuotedShortAndVisible)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::string fifth;
        std::string quoted;
    };
    const std::string fiveMegabytes(5'000'000, 'x');
    // The kept part of the long run of zeros would by itself parse as 0. The case therefore holds
    // only if the load remembers that the line was cut and does not judge the kept bytes alone.
    const Case cases[] = {
        {"5 MB", fiveMegabytes, std::string(60, 'x') + "\xE2\x80\xA6"},
        {"a NUL byte", "ab\0cd"s,
         "ab\xE2\x90\x80"
         "cd"},
        {"an escape sequence", "\x1b]0;titre\x07", "\xE2\x90\x9B]0;titre\xE2\x90\x87"},
        // Digits beyond the kept part: a line cut short is no integer.
        {"a long run of zeros", std::string(kMaxSettingsLineBytes + 10, '0') + "1",
         std::string(60, '0') + "\xE2\x80\xA6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder.File(), "13\r\n1\r\n2\r\n20\r\n" + c.fifth + "\r\n");
        const TSettingsRead read = LoadSettings(folder.File());
        // The lines below dereference the error, so the test has to stop here when there is none.
        ASSERT_TRUE(read.error);
        EXPECT_EQ(read.error->line, 5);
        EXPECT_EQ(read.error->message, "'" + c.quoted + "' n'est pas une valeur enti\xC3\xA8re correcte");
        // The failed line leaves its field empty, so a caller cannot take a default or half-read
        // index for a value from the file.
        EXPECT_FALSE(read.eastWestIndex);
    }
}

TEST(LoadFaults, AHugeLineCostsNoMoreMemoryThanAGoodOne)
{
    // 300 MB of a first line, as a hole (no disk), then four good lines. The load
    // runs in a child whose address space may grow by 64 MB at most.
    TempFolder folder;
    {
        std::ofstream out(folder.File(), std::ios::binary);
        out.seekp(300'000'000);
        out << "\r\n1\r\n2\r\n20\r\n1\r\n";
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Every path through the child ends in _exit. Falling out of this block would let a second
    // copy of the test program run the remaining tests.
    if (child == 0) {
        rlimit limit{};
        // Fetches the hard limit too, so that the call below lowers only the soft one.
        getrlimit(RLIMIT_AS, &limit);
        std::ifstream status("/proc/self/statm");
        unsigned long pages = 0;
        status >> pages;
        // The first number in statm is the size of the whole address space in pages, the same
        // quantity RLIMIT_AS bounds. With 64 MB (67,108,864 bytes) on top, a load that held the
        // whole 300 MB line would run out of memory and end in status 2.
        limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (64ul << 20);
        setrlimit(RLIMIT_AS, &limit);
        try {
            const TSettingsRead read = LoadSettings(folder.File());
            _exit(!read.error && read.eastWestIndex == 1 && read.degreesText == "2" ? 0 : 1);
        } catch (...) {
            _exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read wrong, 2: ran out of memory";
}

TEST(LoadFaults, TheReportNamesTheFileAndTheLine)
{
    struct Case {
        TSettingsError error;
        std::string path;
        std::string text; // as the error box and the tool show it
    };
    // A path without a folder is reported in full, so the expected text of the third case depends
    // on where the test runs.
    const std::string cwd = fs::current_path().string();
    const Case cases[] = {
        {{5, "'\xE2\x90\x9A' n'est pas une valeur enti\xC3\xA8re correcte", 0},
         "/opt/quorvel/config_quorvel.txt",
         "'\xE2\x90\x9A' n'est pas une valeur enti\xC3\xA8re correcte.\nFichier : /opt/quorvel/config_quorvel.txt, "
         "ligne 5"},
        {{0, "Acc\xC3\xA8s au fichier refus\xC3\xA9", 5},
         "/a/config_quorvel.txt",
         "Acc\xC3\xA8s au fichier refus\xC3\xA9.\nFichier : /a/config_quorvel.txt"},
        {{0, "Fichier introuvable", 2},
         "config_quorvel.txt",
         "Fichier introuvable.\nFichier : " + cwd + "/config_quorvel.txt"},
        {{3, "Erreur E/S 30", 30},
         "/b\nc/config_quorvel.txt",
         "Erreur E/S 30.\nFichier : /b\xE2\x90\x8A"
         "c/config_quorvel.txt, ligne 3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorReportText(SettingsErrorText(c.error, c.path)), c.text);
}

TEST(LoadFaults, APathThatIsNoPlainFileIsReportedAsSuch)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::optional<std::string> message;
    };
    // A missing file is no problem, because a first start has none. The last case is a link to
    // itself; its message is the one EInOutError gives for code 3, the code InOutErrorCode gives
    // for ELOOP. The pipe has no writer, so a check that opened it in the ordinary way would hang
    // here.
    const Case cases[] = {
        {"no file: the first start", [](const std::string&) {}, std::nullopt},
        {"a plain file", [](const std::string& p) { WriteBytes(p, kOld); }, std::nullopt},
        {"a folder", [](const std::string& p) { fs::create_directory(p); },
         "Le fichier de réglages est un dossier, pas un fichier"},
        {"a named pipe", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "Ce n'est pas un fichier ordinaire"},
        {"a loop of links", [](const std::string& p) { fs::create_symlink(p, p); }, "Nom de fichier incorrect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        c.make(path);
        const std::optional<TSettingsError> problem = SettingsPathProblem(path);
        // Once both sides agree on whether there is a problem, the expected message can be
        // dereferenced below.
        ASSERT_EQ(problem.has_value(), c.message.has_value());
        if (problem) {
            EXPECT_EQ(problem->message, *c.message);
            EXPECT_NE(problem->inOutCode, 0) << "the window keeps such a path as it is";
        }
    }
}

// ---------------------------------------------------------------- saves that cannot happen

// Runs `body` in a child process as the unprivileged user "nobody" when we are the
// superuser (who passes every permission check); its exit status.
int AsUnprivileged(const std::function<int()>& body)
{
    // Null for an ordinary user, whose child then runs the body without changing its identity.
    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    const pid_t child = fork();
    if (child == 0) {
        // Groups go first and the user id last: once the superuser's id is given up, the process
        // may no longer change its groups. Setting the real, effective and saved ids together
        // leaves no way back.
        if (nobody
            && (setgroups(0, nullptr) != 0 || setresgid(nobody->pw_gid, nobody->pw_gid, nobody->pw_gid) != 0
                || setresuid(nobody->pw_uid, nobody->pw_uid, nobody->pw_uid) != 0))
            _exit(90);
        // Only this number reaches the parent. The body should keep clear of 90 and 91, which
        // report a failed change of user and a child that could not be run or did not exit
        // normally.
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 91;
    return WEXITSTATUS(status);
}

// Each case gets a fresh folder: make prepares it, one save of kNew follows, then the reason and
// what stands at the path are compared.
struct SaveCase {
    const char* name;
    std::function<bool(const TempFolder&)> make;        // false: the case cannot be made here
    std::string reason;                                 // "" for a save that succeeds
    std::function<std::string(const TempFolder&)> kept; // the bytes that must be there after
};

TEST(SaveFaults, NothingIsLostWithoutAWord)
{
    const auto file = [](const TempFolder& f) { return ReadBytes(f.File()); };
    const SaveCase cases[] = {
        {"a good save",
         [](const TempFolder& f) {
             WriteBytes(f.File(), kOld);
             return true;
         },
         "", [](const TempFolder&) { return kNewText; }},
        {"a full disk (the write fails)",
         [](const TempFolder& f) {
             WriteBytes(f.File(), kOld);
             InjectSaveWriteFailureForTesting(7);
             return true;
         },
         "disque plein", [](const TempFolder&) { return kOld; }},
        {"a folder named like the file", [](const TempFolder& f) { return fs::create_directory(f.File()); },
         kNotAPlainFileReason, [](const TempFolder&) { return "(empty folder)"s; }},
        {"a named pipe named like the file", [](const TempFolder& f) { return mkfifo(f.File().c_str(), 0600) == 0; },
         kNotAPlainFileReason, [](const TempFolder&) { return "(fifo)"s; }},
        {"a loop of symbolic links",
         [](const TempFolder& f) {
             fs::create_symlink(f.File("b"), f.File());
             fs::create_symlink(f.File(), f.File("b"));
             return true;
         },
         "boucle de liens symboliques", [](const TempFolder&) { return "(unreadable)"s; }},
        {"a read-only file",
         [](const TempFolder& f) {
             // The bytes go in before the mode changes, since an ordinary user could not write
             // them afterwards.
             WriteBytes(f.File(), kOld);
             return chmod(f.File().c_str(), 0444) == 0;
         },
         kReadOnlyFileReason, file},
        {"a read-only file that already holds the choices: nothing to write",
         [](const TempFolder& f) {
             WriteBytes(f.File(), kNewText);
             return chmod(f.File().c_str(), 0444) == 0;
         },
         "", file},
        {"a read-only file with the same choices, other line ends",
         [](const TempFolder& f) {
             // The same five values as kNew but with other bytes. A file counts as already saved
             // only when its bytes match, so this save is refused where the case above succeeds.
             WriteBytes(f.File(), "0\n0\n5\n5\n1\n");
             return chmod(f.File().c_str(), 0444) == 0;
         },
         kReadOnlyFileReason, file},
        {"the folder deleted while running", [](const TempFolder& f) { return fs::remove_all(f.path()) > 0; },
         "le dossier n'existe pas ou plus", [](const TempFolder&) { return "(unreadable)"s; }},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_TRUE(c.make(folder));
        const TSaveOutcome outcome = SaveSettings(folder.File(), kNew);
        // The injected limit stays set until it is cleared, and would otherwise spoil the saves of
        // the cases that follow.
        InjectSaveWriteFailureForTesting(std::nullopt);
        EXPECT_EQ(outcome.ok, c.reason.empty());
        EXPECT_EQ(outcome.reason, c.reason);
        struct stat status { };
        // lstat looks at the path itself without following links or opening anything. Only when it
        // finds no pipe does the line below read the file.
        const bool fifo = lstat(folder.File().c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
        EXPECT_EQ(fifo ? "(fifo)"s : ReadBytes(folder.File()), c.kept(folder));
        if (!c.reason.empty()) {
            // Both texts are built from the outcome alone, so it has to carry the path as well as
            // the reason.
            EXPECT_EQ(SaveFailureText(outcome), "Les r\xC3\xA9glages n'ont pas pu \xC3\xAAtre enregistr\xC3\xA9s : "
                                                    + c.reason + "\nFichier : " + folder.File());
            EXPECT_EQ(SaveFailureLine("quorvel", outcome), "quorvel : r\xC3\xA9glages non enregistr\xC3\xA9s dans "
                                                               + folder.File() + " : " + c.reason + "\n");
        }
    }
}

TEST(SaveFaults, AReadOnlyFolderIsReportedForAnOrdinaryUser)
{
    TempFolder folder;
    // Everyone may list and enter the folder, but nobody may create a file in it, its owner
    // included.
    fs::permissions(folder.path(), fs::perms(0555));
    const std::string path = folder.File();
    // The outcome exists only in the child's memory, so it is judged there and comes back as 0 or
    // 1. A failed expectation inside the child would not reach this process.
    EXPECT_EQ(AsUnprivileged([&path] {
                  const TSaveOutcome outcome = SaveSettings(path, kNew);
                  return !outcome.ok && outcome.reason == "acc\xC3\xA8s refus\xC3\xA9" ? 0 : 1;
              }),
              0);
    EXPECT_FALSE(fs::exists(path));
}

TEST(SaveFaults, WhatIsWrittenIsReadableByItsOwner)
{
    struct Case {
        const char* name;
        std::optional<mode_t> oldMode;
        mode_t umaskBits;
        unsigned mode;
    };
    // The owner's read and write bits are there in every result. A new file's usual 0666 less
    // umask 0477 would be 0200, which its owner could not read, so 0600 is expected; less umask
    // 022 it is 0644. A mode that is already readable, such as 0640, is kept.
    const Case cases[] = {
        {"an old file of mode 0200", 0200, 022, 0600},
        {"an old file of mode 0640", 0640, 022, 0640},
        {"a new file under umask 0477", std::nullopt, 0477, 0600},
        {"a new file under umask 022", std::nullopt, 022, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.oldMode) {
            WriteBytes(folder.File(), kOld);
            chmod(folder.File().c_str(), *c.oldMode);
        }
        // The umask belongs to the whole process, so it is changed for the save alone and put back
        // before anything else creates a file.
        const mode_t before = umask(c.umaskBits);
        const TSaveOutcome outcome = SaveSettings(folder.File(), kNew);
        umask(before);
        EXPECT_TRUE(outcome.ok) << outcome.reason;
        struct stat status { };
        ASSERT_EQ(stat(folder.File().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadBytes(folder.File()), kNewText);
    }
}

// ---------------------------------------------------------------- other users

TEST(SaveFaults, NeverWritesThroughALinkOrIntoAFileOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a file of another user needs the superuser";
    const passwd* other = getpwnam("nobody");
    ASSERT_NE(other, nullptr);
    const std::string victimText = "root:x:0:0:root:/root:/bin/bash\n";
    struct Case {
        const char* name;
        bool linkOfOther; // config_quorvel.txt -> ../victim/passwd, the link made by the other user
        bool fileOfOther; // the file itself belongs to the other user
        std::string reason;
    };
    // Ownership of the link and of the file it leads to are tried one at a time. The last case has
    // the same layout with neither foreign, which shows that a refusal comes from the owner and
    // not from the link.
    const Case cases[] = {
        {"a link planted by another user", true, false, kLinkOfAnotherUserReason},
        {"a file of another user", false, true, kFileOfAnotherUserReason},
        {"a link of our own to a file of our own", false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder base;
        fs::create_directory(base.path() / "victim");
        fs::create_directory(base.path() / "folder");
        const std::string victim = (base.path() / "victim" / "passwd").string();
        const std::string settings = (base.path() / "folder" / kSettingsFileName).string();
        WriteBytes(victim, victimText);
        if (c.fileOfOther) {
            ASSERT_EQ(chown(victim.c_str(), other->pw_uid, other->pw_gid), 0);
        }
        // A relative target is resolved from the link's own folder, so this leads to victim/passwd
        // under the same base.
        fs::create_symlink("../victim/passwd", settings);
        if (c.linkOfOther) {
            // lchown changes the link itself; chown would follow it and give away the file
            // instead.
            ASSERT_EQ(lchown(settings.c_str(), other->pw_uid, other->pw_gid), 0);
        }

        const TSaveOutcome outcome = SaveSettings(settings, kNew);

        EXPECT_EQ(outcome.reason, c.reason);
        EXPECT_EQ(ReadBytes(victim), c.reason.empty() ? kNewText : victimText);
        // A successful save must also leave the link in place and change only the file behind it.
        EXPECT_TRUE(fs::is_symlink(settings));
        // Nothing written beside either: no temporary file left.
        EXPECT_EQ(std::distance(fs::directory_iterator(base.path() / "victim"), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(base.path() / "folder"), fs::directory_iterator()), 1);
    }
}

TEST(SaveFaults, AFullFileSystemKeepsTheOldFileAndSaysSo)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs the superuser";
    TempFolder folder;
    if (mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    // Written after the mount, since a file put there earlier would be hidden beneath the new file
    // system.
    WriteBytes(folder.File(), kOld);
    {
        // Fill what is left, to the last block.
        std::ofstream filler(folder.File("filler"), std::ios::binary);
        const std::string block(4096, 'f');
        // The write itself is the condition: the loop ends when the stream fails for lack of
        // space.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    // Tries for one more block in case closing the filler left one free. Failing to write it is
    // fine, so the stream is not checked.
    std::ofstream(folder.File("crumbs"), std::ios::binary) << std::string(4096, 'c');

    // The long degrees text makes 8014 bytes in all, more than one 4096-byte block, so a single
    // free block would not be enough for the save.
    const TSaveOutcome outcome = SaveSettings(folder.File(), {0, 0, std::string(8000, '5'), "5", 1});

    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.reason, "disque plein");
    EXPECT_EQ(ReadBytes(folder.File()), kOld);
}

} // namespace
