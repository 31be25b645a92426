#pragma once

// Programs run with their output captured, through posix_spawn rather than
// QProcess: Qt 6.4's QProcess cannot start a child under qemu-user (its fork asks the
// kernel for a pidfd, which the emulator refuses), and the suite runs there too.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

struct TProcessResult {
    int exitCode = -1; // -1 when killed by a signal or stopped at the time limit
    std::string out, err;
    bool timedOut = false;
};

// Runs arguments[0] (looked up in PATH when it has no slash) with the rest as its
// arguments and this process's environment, standard input empty; returns its exit
// status and what it wrote. A program still running after `limit` is killed.
// `outputFile`, when given, receives the standard output instead (e.g. /dev/full).
inline TProcessResult RunProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                                 const char* outputFile = nullptr)
{
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outputFile != nullptr)
        posix_spawn_file_actions_addopen(&actions, 1, outputFile, O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    TProcessResult result;
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        result.err = "cannot start " + arguments[0] + ": error " + std::to_string(spawned);
        return result;
    }

    // Both pipes drained together, so that a full one never blocks the child.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        const int ready = poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (int k = 0; k < 2 && ready > 0; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[k].fd);
                fds[k].fd = -1; // poll skips it
                --open;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0)
            close(f.fd);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    result.exitCode = (!result.timedOut && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

// A program started in the background, for tests that act on it while it runs: its
// output goes to temporary files, read once it has ended.
class TChildProcess {
public:
    // Starts arguments[0] with the rest as its arguments, exactly `environment`
    // ("NAME=value" each) as its environment and `folder` as its working folder;
    // standard input empty, standard output to `outputFile` when given.
    TChildProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                  const std::string& folder, const char* outputFile = nullptr)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string base = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/quorvel-run-XXXXXX";
        for (std::string* path : {&outPath_, &errPath_}) {
            std::vector<char> name(base.begin(), base.end());
            name.push_back('\0');
            const int fd = mkstemp(name.data());
            if (fd < 0)
                throw std::runtime_error("mkstemp failed");
            close(fd);
            *path = name.data();
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile != nullptr ? outputFile : outPath_.c_str(),
                                         O_WRONLY | O_TRUNC, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_TRUNC, 0);
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            throw std::runtime_error("cannot start " + arguments[0]);
    }

    ~TChildProcess()
    {
        if (Running()) {
            kill(pid_, SIGKILL);
            WaitForFinished(10000);
        }
        std::remove(outPath_.c_str());
        std::remove(errPath_.c_str());
    }

    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    bool Running() const
    {
        if (!finished_ && waitpid(pid_, &status_, WNOHANG) == pid_)
            finished_ = true;
        return !finished_;
    }

    // True once it has ended, false after `milliseconds` with it still running.
    bool WaitForFinished(int milliseconds) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (Running()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            usleep(10000);
        }
        return true;
    }

    bool ExitedNormally() const { return finished_ && WIFEXITED(status_); }
    int ExitCode() const { return ExitedNormally() ? WEXITSTATUS(status_) : -1; }
    std::string Output() const { return ReadFile(outPath_); }
    std::string ErrorOutput() const { return ReadFile(errPath_); }

private:
    static std::string ReadFile(const std::string& path)
    {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

    pid_t pid_ = -1;
    mutable bool finished_ = false;
    mutable int status_ = 0;
    std::string outPath_, errPath_;
};

// The folder of the build's programs, where the test runner says
// (QUORVEL_PROGRAMS_DIR); run by hand, the folder of this test program, since the
// build puts every program in one folder. Given at run time rather than compiled in,
// so that a fresh clone in another folder compiles to the same objects and the
// compiler cache serves them.
inline std::string BuildProgramsFolder()
{
    if (const char* folder = std::getenv("QUORVEL_PROGRAMS_DIR"); folder != nullptr && *folder != '\0')
        return folder;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        throw std::runtime_error("cannot find the folder of the build's programs");
    std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// A program of this build by its name: "quorvel-tick", "quorvel".
inline std::string BuildProgram(const std::string& name)
{
    return BuildProgramsFolder() + "/" + name;
}

// The command words that start a program of this build: nothing on the machine it
// was built for; in a cross build, the emulator that the test runner names
// (QUORVEL_EMULATOR, its words joined with '|', e.g. "qemu-aarch64|-L|<root>").
inline std::vector<std::string> EmulatorWords()
{
    std::vector<std::string> words;
    const char* variable = std::getenv("QUORVEL_EMULATOR");
    const std::string joined = variable != nullptr ? variable : "";
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t bar = joined.find('|', start);
        const std::size_t end = bar == std::string::npos ? joined.size() : bar;
        if (end > start)
            words.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return words;
}
