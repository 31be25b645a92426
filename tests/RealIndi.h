#pragma once

// A real INDI server (Debian's indiserver, scripts/install-deps) with its telescope
// simulator, run by the test inside a network namespace of its own: indiserver has no
// option to listen on the loopback only, and inside the namespace nothing else can
// reach it, nor can it clash with a server of the machine's (the default port 7624 is
// free there). The test binary runs the test again inside `unshare -rn` (a user and
// network namespace, no privilege needed), brings its loopback up, and starts the
// server with HOME in a folder of its own: drivers keep their configuration under
// ~/.indi.

#include "ProcessRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// True in the run the namespace holds.
inline bool InsideOwnNetwork()
{
    const char* inside = std::getenv("QUORVEL_OWN_NETWORK");
    return inside != nullptr && *inside == '1';
}

// Runs the current test again inside a network namespace of its own and reports its
// outcome; skips, saying why, where no namespace can be made (a container that
// forbids user namespaces). With `hostsFile`, the run also has a mount namespace in
// which that file stands for /etc/hosts: names of the test's own, answered by the
// system's resolver as any other.
inline void RunInOwnNetwork(const std::string& hostsFile = {})
{
    const std::vector<std::string> unshare = {"unshare", hostsFile.empty() ? "-rn" : "-rnm"};
    std::vector<std::string> probeCommand = unshare;
    probeCommand.push_back("true");
    const TProcessResult probe = RunProgram(probeCommand, std::chrono::seconds(10));
    if (probe.exitCode != 0)
        GTEST_SKIP() << "no network namespace can be made here (unshare " << unshare[1] << ": " << probe.err
                     << "): the test's servers listen only inside one";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const std::string program(self, static_cast<std::size_t>(n));
    std::vector<std::string> command = unshare;
    if (!hostsFile.empty())
        command.insert(command.end(), {"sh", "-c", "mount --bind \"$0\" /etc/hosts && exec \"$@\"", hostsFile});
    command.insert(command.end(), {"env", "QUORVEL_OWN_NETWORK=1", program,
                                   std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
    const TProcessResult run = RunProgram(command, std::chrono::seconds(240));
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out << run.err;
}

class RealIndiServer {
public:
    static constexpr int kPort = 7624;
    static constexpr const char* kDevice = "Telescope Simulator";

    RealIndiServer()
    {
        if (!folder_.isValid())
            return;
        const TProcessResult up = RunProgram({"ip", "link", "set", "lo", "up"}, std::chrono::seconds(10));
        if (up.exitCode != 0) {
            problem_ = "ip link set lo up: " + up.err;
            return;
        }
        const std::string home = folder_.path().toStdString();
        std::vector<std::string> environment = {"HOME=" + home, "PATH=/usr/bin:/bin:/usr/sbin:/sbin"};
        server_ = std::make_unique<TChildProcess>(
            std::vector<std::string>{"indiserver", "-r", "0", "-v", "-p", std::to_string(kPort), "-u",
                                     home + "/indi.sock", "indi_simulator_telescope"},
            environment, home);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            if (Get("CONNECTION.CONNECT").rfind(std::string(kDevice) + ".CONNECTION.CONNECT=", 0) == 0) {
                ready_ = true;
                return;
            }
            QThread::msleep(200);
        }
        problem_ = "indiserver did not answer: " + Log();
    }

    bool Ready() const { return ready_; }
    const std::string& Problem() const { return problem_; }
    // What indiserver said (-v): its drivers' starts and restarts among the rest.
    std::string Log() const { return server_ ? server_->ErrorOutput() : std::string(); }

    // "Telescope Simulator.<property.element>=<value>" lines, as indi_getprop prints.
    std::string Get(const std::string& what) const
    {
        return RunProgram({"indi_getprop", "-p", std::to_string(kPort), "-t", "2", std::string(kDevice) + "." + what},
                          std::chrono::seconds(10))
            .out;
    }
    // The value alone of one element.
    std::string Value(const std::string& what) const
    {
        std::string line = Get(what);
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            return {};
        line = line.substr(equals + 1);
        while (!line.empty() && (line.back() == '\n' || line.back() == ' '))
            line.pop_back();
        return line;
    }
    // Sets as another client would ("CONNECTION.CONNECT=On").
    int Set(const std::string& what) const
    {
        return RunProgram({"indi_setprop", "-p", std::to_string(kPort), std::string(kDevice) + "." + what},
                          std::chrono::seconds(10))
            .exitCode;
    }

private:
    QTemporaryDir folder_;
    std::unique_ptr<TChildProcess> server_;
    bool ready_ = false;
    std::string problem_;
};
