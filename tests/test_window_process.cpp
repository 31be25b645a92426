// The clock program run as a process, as a user starts it from a terminal or the
// desktop starts it: its command line, the missing display, one window per settings
// file, and termination requests. The window opens on Qt's offscreen platform; what
// only a real X server shows (which window is in front) is checked end to end.

#include "LoopbackListener.h"
#include "ProcessRun.h"
#include "QuorvelVersion.h"
#include "RealGpsd.h"
#include "Sanitizers.h"
#include "SignalStorm.h"
#include "SingleInstance.h"
#include "WindowTesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;

struct ProgramRun {
    int exitCode = -1;
    std::string out, err;
};

// A copy of the program in a folder of its own: the program keeps its settings file
// beside itself, and the one-window rule goes by that file.
class ProgramCopy {
public:
    ProgramCopy()
    {
        program_ = folder_.filePath(QStringLiteral("quorvel"));
        if (!folder_.isValid() || !QFile::copy(QString::fromStdString(BuildProgram("quorvel")), program_))
            throw std::runtime_error("cannot copy the program into a temporary folder");
        QFile::setPermissions(program_, QFile::permissions(program_) | QFileDevice::ExeOwner);
    }

    std::string SettingsPath() const
    {
        // The program names its settings file through the resolved path of itself.
        return QDir(folder_.path()).canonicalPath().toStdString() + "/config_quorvel.txt";
    }

    std::string ReadSettings() const { return FileBytes(SettingsPath()); }

    // The environment of a desktop session, with the window on the offscreen platform;
    // `change` adjusts it (unset or set variables) before the start.
    static QProcessEnvironment Environment(const std::function<void(QProcessEnvironment&)>& change = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
        if (change)
            change(environment);
        return environment;
    }

    // Started through posix_spawn (and the build's emulator in a cross build), in the
    // copy's folder: a core file of a failed start goes with the folder.
    std::unique_ptr<TChildProcess> Start(const QStringList& arguments,
                                         const QProcessEnvironment& environment = Environment(),
                                         const char* outputFile = nullptr) const
    {
        std::vector<std::string> command = EmulatorWords();
        command.push_back(program_.toStdString());
        // No gpsd of the machine's own ever reaches a test, unless it names one.
        if (std::none_of(arguments.begin(), arguments.end(),
                         [](const QString& argument) { return argument.startsWith(QStringLiteral("--gpsd")); }))
            command.push_back("--gpsd=aucun");
        for (const QString& argument : arguments)
            command.push_back(argument.toStdString());
        std::vector<std::string> variables;
        for (const QString& variable : environment.toStringList())
            variables.push_back(variable.toStdString());
        return std::make_unique<TChildProcess>(command, variables, folder_.path().toStdString(), outputFile);
    }

    // A start expected to end by itself within the time given.
    ProgramRun Run(const QStringList& arguments, const QProcessEnvironment& environment = Environment(),
                   int milliseconds = 20000) const
    {
        const std::unique_ptr<TChildProcess> process = Start(arguments, environment);
        if (!process->WaitForFinished(milliseconds))
            return ProgramRun{-1, "", "(still running)"};
        return ProgramRun{process->ExitedNormally() ? process->ExitCode() : 128, process->Output(),
                          process->ErrorOutput()};
    }

    // True once a window of this copy listens for later starts.
    bool WindowListens() const
    {
        std::ifstream table("/proc/net/unix");
        // A socket file in the user's private folder; never a name of the abstract space.
        const std::string name = " " + TSingleInstance::ServerPath(SettingsPath());
        for (std::string line; std::getline(table, line);)
            if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
                return true;
        return false;
    }

private:
    QTemporaryDir folder_;
    QString program_;
};

// A window started for a test, killed at the end if it is still running.
class RunningWindow {
public:
    explicit RunningWindow(const ProgramCopy& copy, const QStringList& arguments = {},
                           const QProcessEnvironment& environment = ProgramCopy::Environment())
        : process_(copy.Start(arguments, environment))
    { }
    // A window still running at the end of the test is killed (TChildProcess).
    const TChildProcess& process() const { return *process_; }
    pid_t pid() const { return process_->Pid(); }
    bool Running() const { return process_->Running(); }

private:
    std::unique_ptr<TChildProcess> process_;
};

const std::string kVersionLine = "quorvel "s + kQuorvelVersion + "\n";

// ---------------------------------------------------------------- command line

TEST(WindowCommandLine, AnswersAndRefusesBeforeNeedingADisplay)
{
    // No display and no platform anywhere: what is answered here needs neither.
    const QProcessEnvironment noDisplay = ProgramCopy::Environment([](QProcessEnvironment& e) {
        e.remove(QStringLiteral("DISPLAY"));
        e.remove(QStringLiteral("WAYLAND_DISPLAY"));
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
    });
    struct Case {
        QStringList arguments;
        int exitCode;
        std::string out; // exactly, or the start of it when `outStart` is set
        bool outStart;
        std::string err;
    };
    const std::string help = "Utilisation : quorvel [OPTION]...\n";
    const std::string tryHelp = " ; essayez --help\n";
    const Case cases[] = {
        {{"--version"}, 0, kVersionLine, false, ""},
        {{"--help"}, 0, help, true, ""},
        {{"-h"}, 0, help, true, ""},
        {{"--help-all"}, 0, help, true, ""},
        {{"-platform", "offscreen", "--version"}, 0, kVersionLine, false, ""},
        {{"--platform", "xcb", "-display", ":7", "-style=fusion", "-reverse", "--help"}, 0, help, true, ""},
        {{"--version", "--help"}, 0, kVersionLine, false, ""}, // the first one asked is answered
        {{"--nuit", "--version"}, 0, kVersionLine, false, ""},
        {{"--bogus"}, 2, "", false, "quorvel : option inconnue « --bogus »" + tryHelp},
        {{"--verison"}, 2, "", false, "quorvel : option inconnue « --verison »" + tryHelp},
        {{"-x"}, 2, "", false, "quorvel : option inconnue « -x »" + tryHelp},
        {{"-platform=xcb"}, 2, "", false, "quorvel : option inconnue « -platform=xcb »" + tryHelp},
        {{"-qmljsdebugger"}, 2, "", false, "quorvel : option inconnue « -qmljsdebugger »" + tryHelp},
        {{"stray"}, 2, "", false, "quorvel : argument inattendu « stray »" + tryHelp},
        {{"--", "--help"}, 2, "", false, "quorvel : argument inattendu « --help »" + tryHelp},
        {{"-"}, 2, "", false, "quorvel : argument inattendu « - »" + tryHelp},
        {{"--help", "--help"}, 2, "", false, "quorvel : option donnée deux fois : « --help »" + tryHelp},
        {{"-h", "--help"}, 2, "", false, "quorvel : option donnée deux fois : « --help »" + tryHelp},
        {{"--nuit", "--nuit"}, 2, "", false, "quorvel : option donnée deux fois : « --nuit »" + tryHelp},
        {{"--nuit=1"}, 2, "", false, "quorvel : l'option « --nuit » ne prend pas de valeur" + tryHelp},
        {{"--version=2"}, 2, "", false, "quorvel : l'option « --version » ne prend pas de valeur" + tryHelp},
        {{"-platform"}, 2, "", false, "quorvel : l'option « -platform » attend une valeur (NOM[:RÉGLAGES])" + tryHelp},
        {{"--display"}, 2, "", false, "quorvel : l'option « --display » attend une valeur (AFFICHAGE)" + tryHelp},
        {{"--bogus=3"}, 2, "", false, "quorvel : option inconnue « --bogus »" + tryHelp},
        {{"--platform=xcb"}, 2, "", false, "quorvel : option inconnue « --platform=xcb »" + tryHelp},
        {{"-h=1"}, 2, "", false, "quorvel : option inconnue « -h=1 »" + tryHelp},
        // A control character is shown escaped: one line, nothing sent to the terminal.
        {{"a\nb"}, 2, "", false, "quorvel : argument inattendu « a\\nb »" + tryHelp},
        {{"--\x1b[2J"}, 2, "", false, "quorvel : option inconnue « --\\x1b[2J »" + tryHelp},
        {{"-display", ":0", "\u009b2J"}, 2, "", false, "quorvel : argument inattendu « \\u009b2J »" + tryHelp},
        // A usage error counts wherever it stands, also after a question.
        {{"--help", "--bogus"}, 2, "", false, "quorvel : option inconnue « --bogus »" + tryHelp},
        // Where gpsd is asked, checked before any display is needed.
        {{"--gpsd=localhost:2947", "--viseur", "--version"}, 0, kVersionLine, false, ""},
        {{"--gpsd", "aucun", "--version"}, 0, kVersionLine, false, ""},
        {{"--gpsd=gps.local"},
         2,
         "",
         false,
         "quorvel : adresse de gpsd invalide « gps.local » (attendu HÔTE:PORT ou aucun)" + tryHelp},
        {{"--gpsd=[::1]:70000"},
         2,
         "",
         false,
         "quorvel : adresse de gpsd invalide « [::1]:70000 » (attendu HÔTE:PORT ou aucun)" + tryHelp},
        {{"--gpsd"}, 2, "", false, "quorvel : l'option « --gpsd » attend une valeur (HÔTE:PORT)" + tryHelp},
        {{"--gpsd=aucun", "--gpsd=none"}, 2, "", false, "quorvel : option donnée deux fois : « --gpsd »" + tryHelp},
        {{"--viseur=oui"}, 2, "", false, "quorvel : l'option « --viseur » ne prend pas de valeur" + tryHelp},
    };
    const ProgramCopy copy;
    for (const Case& c : cases) {
        const QString row = c.arguments.join(u' ');
        SCOPED_TRACE(row.toStdString());
        const ProgramRun run = copy.Run(c.arguments, noDisplay);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.outStart)
            EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
        else
            EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(copy.ReadSettings(), "(no file)");
}

TEST(WindowCommandLine, HelpNamesEveryOptionAndHelpAllQtsToo)
{
    const ProgramCopy copy;
    const ProgramRun help = copy.Run({"--help"});
    const ProgramRun all = copy.Run({"--help-all"});
    for (const char* option : {"--nuit", "--viseur", "--gpsd=HÔTE:PORT", "--help", "--help-all", "--version",
                               "quorvel-tick", "config_quorvel.txt"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
        EXPECT_NE(all.out.find(option), std::string::npos) << option;
    }
    for (const char* qtOption : {"-platform NOM", "-display AFFICHAGE", "-style STYLE", "-reverse"}) {
        EXPECT_EQ(help.out.find(qtOption), std::string::npos) << qtOption;
        EXPECT_NE(all.out.find(qtOption), std::string::npos) << qtOption;
    }
    // The keys of both windows, for the observer who reads --help before the night.
    for (const char* key : {"Ctrl+N", "Ctrl+moins", "Ctrl+plus", "Ctrl+R", "Ctrl+G", "Ctrl+M", "F11", "Échap"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
    EXPECT_EQ(help.out.find("Usage"), std::string::npos);
    // Every line fits a terminal of 80 columns.
    for (const QString& line : QString::fromStdString(all.out).split(u'\n'))
        EXPECT_LT(line.size(), 80) << line.toStdString();
}

TEST(WindowCommandLine, AnAnswerThatCannotBeWrittenIsAnError)
{
    const ProgramCopy copy;
    for (const char* option : {"--version", "--help", "--help-all"}) {
        const std::unique_ptr<TChildProcess> process =
            copy.Start({QString::fromLatin1(option)}, ProgramCopy::Environment(), "/dev/full");
        ASSERT_TRUE(process->WaitForFinished(10000));
        EXPECT_EQ(process->ExitCode(), 1) << option;
        EXPECT_EQ(process->ErrorOutput(), "quorvel : impossible d'écrire sur la sortie standard\n") << option;
    }
}

// ---------------------------------------------------------------- no display

// A display number that no X server of the machine serves.
std::string DeadXDisplay()
{
    int number = 77;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))
           || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
        ++number;
    return ":" + std::to_string(number);
}

TEST(WindowStart, WithoutADisplaySaysSoInFrenchWithStatus2)
{
    const std::string advice = "Lancez l'horloge depuis le bureau ; dans un terminal, quorvel-tick donne les mêmes "
                               "textes.\n";
    const std::string none =
        "quorvel : aucun affichage graphique trouvé (ni DISPLAY ni WAYLAND_DISPLAY n'est défini).\n" + advice;
    const QString dead = QString::fromStdString(DeadXDisplay());
    const std::string deadX = "quorvel : l'affichage graphique « " + dead.toStdString()
                              + " » ne répond pas (aucun serveur X ne l'accepte).\n";
    const std::string deadWayland = "quorvel : l'affichage Wayland « wayland-99 » ne répond pas (aucun compositeur ne "
                                    "l'accepte).\n";
    const std::string noXNamed =
        "quorvel : la plateforme « xcb » demande un serveur X, et ni -display ni DISPLAY n'en nomme un.\n";
    // No compositor listens in an empty runtime folder. (A window that opens keeps its
    // rendezvous in the test's own runtime folder, where the test looks for it.)
    const QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString runtimeDir = QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path();
    struct Case {
        const char* name;
        QStringList set; // NAME=value pairs; an empty value stays set but empty
        QStringList arguments;
        std::string said;        // the whole standard error; empty: the window opens
        bool saidEndsIt = false; // Qt may speak first (a missing plugin), the French lines end it
    };
    const Case cases[] = {
        {"nothing at all", {}, {}, none},
        {"empty DISPLAY, as DISPLAY= quorvel", {"DISPLAY="}, {}, none},
        {"empty variables", {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}, {}, none},
        {"Qt options that choose nothing", {}, {"-reverse", "-style", "fusion"}, none},
        {"platform on the command line", {}, {"-platform", "offscreen"}, ""},
        {"platform with two dashes", {}, {"--platform", "offscreen"}, ""},
        {"platform in QT_QPA_PLATFORM", {"QT_QPA_PLATFORM=offscreen"}, {}, ""},
        {"a list whose second answers", {"QT_QPA_PLATFORM=wayland;offscreen", "WAYLAND_DISPLAY=wayland-99"}, {}, ""},
        {"-platform over QT_QPA_PLATFORM",
         {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-99"},
         {"-platform", "offscreen"},
         ""},
        // What Qt would abort on: the display named where the platform reads it.
        {"X display on the command line", {}, {"-display", dead}, deadX + advice},
        {"X display in DISPLAY", {"DISPLAY=" + dead}, {}, deadX + advice},
        {"-display over DISPLAY", {"DISPLAY=:0"}, {"-display", dead}, deadX + advice},
        {"xcb chosen, DISPLAY dead", {"DISPLAY=" + dead}, {"-platform", "xcb"}, deadX + advice},
        {"xcb chosen, no X display",
         {"WAYLAND_DISPLAY=wayland-99", runtimeDir},
         {"--platform", "xcb"},
         noXNamed + advice},
        {"Wayland display in WAYLAND_DISPLAY, no XWayland",
         {"WAYLAND_DISPLAY=wayland-99", runtimeDir},
         {},
         deadWayland + noXNamed + advice},
        {"Wayland chosen, no compositor",
         {"WAYLAND_DISPLAY=wayland-99", "QT_QPA_PLATFORM=wayland", runtimeDir},
         {},
         deadWayland + advice},
        {"Wayland chosen before a dead X display",
         {"DISPLAY=" + dead, "WAYLAND_DISPLAY=wayland-99", runtimeDir},
         {"-platform", "wayland;xcb"},
         deadWayland + deadX + advice},
        // What only Qt can tell: a platform without its plugin.
        {"a platform Qt has no plugin for",
         {},
         {"-platform", "nonesuch"},
         "quorvel : la plateforme graphique « nonesuch » n'a pas pu démarrer.\n" + advice,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QProcessEnvironment environment = ProgramCopy::Environment([&c](QProcessEnvironment& e) {
            for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
                e.remove(QString::fromLatin1(variable));
            for (const QString& pair : c.set)
                e.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        });
        const ProgramCopy copy;
        if (!c.said.empty()) {
            const ProgramRun run = copy.Run(c.arguments, environment);
            EXPECT_EQ(run.exitCode, 2) << run.err; // never Qt's abort
            EXPECT_EQ(run.out, "");
            if (c.saidEndsIt)
                EXPECT_TRUE(run.err.ends_with(c.said)) << run.err;
            else
                EXPECT_EQ(run.err, c.said);
            EXPECT_EQ(copy.ReadSettings(), "(no file)");
        } else {
            RunningWindow window(copy, c.arguments, environment);
            EXPECT_TRUE(WaitUntil([&] { return copy.WindowListens() || !window.Running(); }, 10000));
            EXPECT_TRUE(window.Running()) << window.process().ErrorOutput();
        }
    }
}

// ---------------------------------------------------------------- one window per file

// Where the rendezvous goes: $XDG_RUNTIME_DIR when it is the user's own and closed to
// others, else ~/.local/state/quorvel (0700, made when missing); never the shared
// temporary folder, where anyone may make the name first.
TEST(WindowStart, TheRendezvousIsAFolderOfTheUsersOwnNeverTheTemporaryOne)
{
    const QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const std::string root = work.path().toStdString();
    const std::string runtime = root + "/runtime", home = root + "/home", temporary = root + "/tmp";
    const std::string state = home + "/.local/state/quorvel";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* runtimeVariable; // nullptr: unset
        std::string folder;          // "" for none
    };
    const auto makeRuntime = [&](mode_t mode) {
        return [&runtime, mode] {
            std::filesystem::create_directory(runtime);
            chmod(runtime.c_str(), mode);
        };
    };
    const Case cases[] = {
        {"the runtime folder, private", makeRuntime(0700), "runtime", runtime},
        {"no runtime folder: the state folder, made", [] {}, nullptr, state},
        {"a runtime folder open to others: the state folder", makeRuntime(0755), "runtime", state},
        {"a relative runtime folder: the state folder", makeRuntime(0700), "runtime-relative", state},
        {"a state folder open to others: none",
         [&] {
             std::filesystem::create_directories(state);
             chmod(state.c_str(), 0755);
         },
         nullptr, ""},
    };
    // The test's own environment, given back at the end.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"HOME", "TMPDIR", "XDG_RUNTIME_DIR"})
        saved.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(runtime);
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(temporary);
        c.make();
        setenv("HOME", home.c_str(), 1);
        setenv("TMPDIR", temporary.c_str(), 1);
        if (c.runtimeVariable == nullptr)
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", std::string(c.runtimeVariable) == "runtime" ? runtime.c_str() : "runtime", 1);
        EXPECT_EQ(TSingleInstance::RendezvousFolder(), c.folder);
        if (c.folder == state) {
            struct stat status { };
            ASSERT_EQ(stat(state.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0700u);
        }
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "something was made in the temporary folder";
    }
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
}

TEST(WindowStart, ASecondStartHandsOverAndEndsWithStatus0)
{
    const ProgramCopy copy;
    RunningWindow first(copy);
    ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));

    for (const QStringList& arguments : {QStringList{}, QStringList{"-reverse"}, QStringList{"--nuit"}}) {
        const ProgramRun second = copy.Run(arguments, ProgramCopy::Environment(), 10000);
        EXPECT_EQ(second.exitCode, 0) << second.err;
        EXPECT_EQ(second.out, "");
    }
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(copy.WindowListens());
}

// The program asks gpsd where its command line says, from its first moment, and a
// second start's --gpsd moves the running window's connection there.
TEST(WindowStart, TheWindowAsksTheGpsdItsCommandLineNames)
{
    QTcpServer first, second;
    ASSERT_TRUE(first.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(second.listen(QHostAddress::LocalHost));
    const auto option = [](const QTcpServer& server) {
        return QStringLiteral("--gpsd=127.0.0.1:%1").arg(server.serverPort());
    };
    const ProgramCopy copy;
    RunningWindow window(copy, {option(first)});
    ASSERT_TRUE(first.waitForNewConnection(10000)) << "the window never asked the gpsd it was given";
    ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));

    const ProgramRun handOver = copy.Run({option(second)}, ProgramCopy::Environment(), 10000);
    EXPECT_EQ(handOver.exitCode, 0) << handOver.err;
    EXPECT_TRUE(second.waitForNewConnection(10000)) << "the running window did not move to the new gpsd";
    EXPECT_TRUE(window.Running());
}

TEST(WindowStart, ACopyInAnotherFolderRunsOnItsOwn)
{
    const ProgramCopy one, other;
    RunningWindow first(one);
    ASSERT_TRUE(WaitUntil([&] { return one.WindowListens(); }, 10000));
    RunningWindow second(other);
    EXPECT_TRUE(WaitUntil([&] { return other.WindowListens(); }, 10000));
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(second.Running());
}

TEST(WindowStart, AKilledRunLeavesNothingThatBlocksTheNextStart)
{
    const ProgramCopy copy;
    {
        RunningWindow killed(copy);
        ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));
        kill(killed.pid(), SIGKILL);
        ASSERT_TRUE(killed.process().WaitForFinished(10000));
    }
    EXPECT_FALSE(copy.WindowListens());
    RunningWindow next(copy);
    EXPECT_TRUE(WaitUntil([&] { return copy.WindowListens() || !next.Running(); }, 10000));
    EXPECT_TRUE(next.Running()) << "the next start ended: " << next.process().ExitCode();
}

// ---------------------------------------------------------------- termination requests

TEST(WindowStart, AStormOfTerminationSignalsDuringALongLoadEndsTheRunAndSaves)
{
    // A settings file whose first line is 300 MB long keeps the window in its load,
    // outside the event loop, for a while: the signals pile up in the meantime. The
    // line is a hole of NUL bytes, so that the file costs no disk.
    constexpr std::streamoff kLineBytes = 300'000'000;
    constexpr int kSignals = 2000;
    const ProgramCopy copy;
    {
        std::ofstream out(copy.SettingsPath(), std::ios::binary);
        out.seekp(kLineBytes);
        out << "\r\n1\r\n2\r\n20\r\n0\r\n";
        ASSERT_TRUE(out.good());
    }
    RunningWindow window(copy);
    const std::filesystem::path descriptors = "/proc/" + std::to_string(window.pid()) + "/fd";
    const auto loading = [&] {
        std::error_code ignored;
        for (const auto& fd : std::filesystem::directory_iterator(descriptors, ignored))
            if (std::filesystem::read_symlink(fd.path(), ignored) == copy.SettingsPath())
                return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil(loading, 10000)) << "the load was not seen";

    EXPECT_EQ(SendTerminationStorm(window.pid(), kSignals), kSignals) << "the program stopped taking signals";
    EXPECT_TRUE(loading()) << "the load ended before the storm did: the test no longer tests a busy load";

    ASSERT_TRUE(window.process().WaitForFinished(60000)) << "the program hangs";
    EXPECT_TRUE(window.process().ExitedNormally());
    EXPECT_EQ(window.process().ExitCode(), 0);
    // Saved as on a normal close: the long line's partial value, 0, is zone "-12".
    EXPECT_EQ(copy.ReadSettings(), "0\r\n1\r\n2\r\n20\r\n0\r\n");
}

// ---------------------------------------------------------------- slow and hostile gpsds

// A gpsd on loopback that writes the reports of a receiver that sees the sky as fast
// as the socket takes them, from a thread of its own.
class FloodingGpsd {
public:
    FloodingGpsd()
    {
        const TLoopbackListener loopback = ListenOnLoopback();
        if (loopback.fd < 0)
            throw std::runtime_error("cannot listen on loopback");
        listener_ = loopback.fd;
        port_ = loopback.port;
        std::string block;
        for (int i = 0; i < 1000; ++i)
            block += R"({"class":"SKY","satellites":[{"PRN":1,"ss":40,"used":true},{"PRN":2,"ss":40,"used":true},)"
                     R"({"PRN":3,"ss":40,"used":true},{"PRN":4,"ss":40,"used":true}]})"
                     "\n"
                     R"({"class":"TPV","mode":3,"time":"2026-12-18T01:00:0)"
                     + std::to_string(i % 10) + R"(.000Z","lat":48.85,"lon":2.35})" + "\n";
        thread_ = std::thread([this, block] {
            const int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0)
                return;
            connected_ = true;
            while (!stop_ && ::send(peer, block.data(), block.size(), MSG_NOSIGNAL) > 0) { }
            ::close(peer);
        });
    }
    ~FloodingGpsd()
    {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR); // ends an accept still waiting
        thread_.join();
        ::close(listener_);
    }
    quint16 Port() const { return port_; }
    bool Connected() const { return connected_; }

private:
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false}, connected_{false};
    std::thread thread_;
};

TEST(WindowStart, AFloodingGpsdNeitherFreezesTheWindowNorHoldsItsEnd)
{
    const FloodingGpsd flood;
    const ProgramCopy copy;
    RunningWindow window(copy, {QStringLiteral("--gpsd=127.0.0.1:%1").arg(flood.Port())});
    ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return flood.Connected(); }, 10000)) << "the window never asked the gpsd";
    WaitUntil([] { return false; }, 1000); // the flood under way

    // What the flood costs the window: a share of one core, over two seconds.
    const auto cpuSeconds = [&] {
        std::ifstream stat("/proc/" + std::to_string(window.pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long long ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i == 14 || i == 15) // utime, stime
                ticks += std::stoll(field);
        return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    };
    QElapsedTimer measured;
    measured.start();
    const double before = cpuSeconds();
    WaitUntil([] { return false; }, 2000);
    const double share = (cpuSeconds() - before) / (static_cast<double>(measured.elapsed()) / 1000.0);
    // Read a slice at a time and told a few times a second, the window spends about
    // 4 % of a core here; reading and recomputing each report took 35 to 95 %. Under
    // qemu every instruction costs ten, under AddressSanitizer a few.
    if (!UnderUserModeEmulator() && !kAddressSanitizer) {
        EXPECT_LT(share, 0.2) << "the flood takes the window's core";
    }

    // Every later start is taken, as from a window at rest.
    for (int start = 0; start < 3; ++start) {
        const ProgramRun second = copy.Run({}, ProgramCopy::Environment(), 10000);
        EXPECT_EQ(second.exitCode, 0) << "start " << start << ": " << second.err;
    }
    ASSERT_EQ(kill(window.pid(), SIGTERM), 0);
    ASSERT_TRUE(window.process().WaitForFinished(5000)) << "a termination request waits behind the flood";
    EXPECT_EQ(window.process().ExitCode(), 0);
}

// A name server that does not answer (SlowLookup.cpp holds "gps.lent.invalid" 20 s).
TEST(WindowStart, ANameThatTakesLongToResolveNeitherHoldsTheWindowNorItsEnd)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "LD_PRELOAD would reach the emulator before the program; the lookup's own test runs there";
    const ProgramCopy copy;
    const QProcessEnvironment environment = ProgramCopy::Environment(
        [](QProcessEnvironment& e) { e.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUORVEL_SLOW_LOOKUP)); });
    RunningWindow window(copy, {QStringLiteral("--gpsd=gps.lent.invalid:2947")}, environment);
    ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));
    const ProgramRun second = copy.Run({}, environment, 10000);
    EXPECT_EQ(second.exitCode, 0) << second.err;

    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(kill(window.pid(), SIGTERM), 0);
    ASSERT_TRUE(window.process().WaitForFinished(10000)) << "the end waits for the lookup";
    EXPECT_LT(ending.elapsed(), 3000) << "the end waited for the lookup";
    EXPECT_EQ(window.process().ExitCode(), 0);
}

TEST(WindowStart, ACommandLineTooLongToHandOverIsRefusedInWords)
{
    const ProgramCopy copy;
    RunningWindow first(copy);
    ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));
    const ProgramRun second =
        copy.Run({QStringLiteral("-qwindowtitle"), QString(70000, u't')}, ProgramCopy::Environment(), 10000);
    EXPECT_EQ(second.exitCode, 2) << second.err;
    // After whatever Qt says of the session (an unset XDG_RUNTIME_DIR, say).
    EXPECT_NE(second.err.find(TSingleInstance::TooLongText()), std::string::npos) << second.err;
    EXPECT_TRUE(first.Running());
}

// An options file grown huge costs the start nothing: the window listens as soon as
// without it (100 000 unknown keys took 32 s; 200 MB, minutes and 366 MB), says once
// that the file was read in part, ends at once on SIGTERM, and leaves the file as it
// is while no choice is made.
TEST(WindowStart, AHugeOptionsFileDoesNotDelayTheWindow)
{
    std::string manyKeys;
    for (int i = 0; i < 100'000; ++i)
        manyKeys += "k" + std::to_string(i) + "=v\n";
    struct Case {
        const char* name;
        std::string text;
        std::streamoff hole; // bytes of a hole (no disk) after the text
    };
    const Case cases[] = {
        {"100 000 unknown keys, 889 kB", manyKeys, 0},
        {"200 MB", "vue=miroir\n", 200'000'000},
    };
    // How long the window takes without the file, on this machine and build now.
    qint64 withoutFile = 0;
    {
        const ProgramCopy copy;
        std::ofstream(copy.SettingsPath(), std::ios::binary) << "13\r\n1\r\n2\r\n20\r\n0\r\n";
        QElapsedTimer timer;
        timer.start();
        RunningWindow window(copy);
        ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));
        withoutFile = timer.elapsed();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramCopy copy;
        const std::string options =
            copy.SettingsPath().substr(0, copy.SettingsPath().rfind('/')) + "/options_quorvel.txt";
        {
            std::ofstream(copy.SettingsPath(), std::ios::binary) << "13\r\n1\r\n2\r\n20\r\n0\r\n";
            std::ofstream out(options, std::ios::binary);
            out << c.text;
            if (c.hole > 0) {
                out.seekp(c.hole, std::ios::cur);
                out << "rotation=1\n";
            }
        }
        const std::uintmax_t size = std::filesystem::file_size(options);
        QElapsedTimer timer;
        timer.start();
        RunningWindow window(copy);
        ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 20000));
        EXPECT_LT(timer.elapsed(), 2 * withoutFile + 2000)
            << "the window waited for the options file (" << withoutFile << " ms without it)";
        kill(window.pid(), SIGTERM);
        // 5 s natively; under qemu, where every instruction costs ten, the same work.
        ASSERT_TRUE(window.process().WaitForFinished(UnderUserModeEmulator() ? 50000 : 5000))
            << "the end waits for the options file";
        const std::string err = window.process().ErrorOutput();
        const std::string said = "quorvel : options du viseur polaire lues en partie dans " + options;
        EXPECT_NE(err.find(said), std::string::npos) << err;
        EXPECT_EQ(err.find(said), err.rfind(said)) << "said more than once: " << err;
        EXPECT_EQ(std::filesystem::file_size(options), size) << "written without a choice";
    }
}

// A logout or a shutdown sends SIGTERM and waits: the window ends at once, a box
// never holds it. An unchanged read-only settings file is not written at all; a
// changed one that cannot be written is said on the standard error.
TEST(WindowStart, ATerminationRequestEndsWithoutABoxWhateverTheSave)
{
    struct Case {
        const char* name;
        std::string file;    // read-only from the start
        std::string toldErr; // the standard error's own line, "" for none
    };
    const std::string choices = "13\r\n1\r\n2\r\n20\r\n0\r\n";
    const Case cases[] = {
        {"unchanged: nothing to write, nothing to say", choices, ""},
        {"the same choices with other line ends: the save fails", "13\n1\n2\n20\n0\n",
         "le fichier est en lecture seule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramCopy copy;
        {
            std::ofstream out(copy.SettingsPath(), std::ios::binary);
            out << c.file;
        }
        ASSERT_EQ(chmod(copy.SettingsPath().c_str(), 0444), 0);
        RunningWindow window(copy);
        ASSERT_TRUE(WaitUntil([&] { return copy.WindowListens(); }, 10000));
        QThread::msleep(500); // the window on screen, its loop turning
        kill(window.pid(), SIGTERM);
        ASSERT_TRUE(window.process().WaitForFinished(10000)) << "the window waits for someone to answer";
        EXPECT_TRUE(window.process().ExitedNormally());
        EXPECT_EQ(window.process().ExitCode(), 0);
        const std::string err = window.process().ErrorOutput();
        if (c.toldErr.empty())
            EXPECT_EQ(err.find("quorvel :"), std::string::npos) << err;
        else
            EXPECT_NE(
                err.find("quorvel : réglages non enregistrés dans " + copy.SettingsPath() + " : " + c.toldErr + "\n"),
                std::string::npos)
                << err;
        EXPECT_EQ(copy.ReadSettings(), c.file);
    }
}

} // namespace
