// quorvel-tick --clock run as a process: one French line on the computer's clock, and
// the return code a script tests (0 sûre, 3 non vérifiée, 4 fausse), against a real
// gpsd fed through a pseudo-terminal. The kernel's own state on the machine that runs
// the test decides between sûre and the rest: it is read here as the tool reads it.

#include "ClockVerdict.h"
#include "KernelClock.h"
#include "ProcessRun.h"
#include "RealGpsd.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct ClockRun {
    int exitCode = -1;
    std::string out, err;
};

// The tool with `arguments`, while the receiver sends a fix every half second.
ClockRun RunClock(const QStringList& arguments, RealGpsd* gpsd = nullptr, double aheadSeconds = 0)
{
    QProcess tool;
    QStringList command;
    for (const std::string& word : EmulatorWords())
        command.append(QString::fromStdString(word));
    command.append(QString::fromStdString(BuildProgram("quorvel-tick")));
    command.append(arguments);
    tool.start(command.takeFirst(), command);
    if (!tool.waitForStarted())
        return {};
    for (int i = 0; i < 40 && !tool.waitForFinished(500); ++i)
        if (gpsd != nullptr)
            gpsd->Send(aheadSeconds);
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
        return {-1, "", "(still running)"};
    }
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            tool.readAllStandardOutput().toStdString(), tool.readAllStandardError().toStdString()};
}

bool KernelSaysSynchronised()
{
    return KernelSynchronised(ReadKernelClock());
}

TEST(QuorvelTickClock, AReceiverTenMinutesAheadCondemnsAClockNoServiceKeeps)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "qemu-user carries neither the pseudo-terminal nor adjtimex as the kernel does";
    RealGpsd gpsd;
    ASSERT_TRUE(gpsd.Installed()) << "gpsd is not installed (scripts/install-deps)";
    ASSERT_TRUE(gpsd.Listening()) << gpsd.Said().toStdString();
    const QString address = QStringLiteral("--gpsd=127.0.0.1:%1").arg(gpsd.Port());

    struct Case {
        double aheadSeconds;
        const char* startWhenUnsynchronised; // the line's start
        int statusWhenUnsynchronised;
    };
    const Case cases[] = {
        {600, "horloge : fausse — d'après le GPS, l'horloge de l'ordinateur retarde de 10 min", 4},
        {0, "horloge : sûre — d'après le GPS", 0},
    };
    const bool synchronised = KernelSaysSynchronised();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aheadSeconds);
        const ClockRun run = RunClock({"--clock", address}, &gpsd, c.aheadSeconds);
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        if (synchronised) {
            // A kept clock is never condemned by a receiver (leap seconds after a cold start).
            EXPECT_EQ(run.exitCode, 0) << run.out;
            EXPECT_EQ(run.out.rfind("horloge : sûre — ", 0), 0u) << run.out;
        } else {
            EXPECT_EQ(run.exitCode, c.statusWhenUnsynchronised) << run.out;
            EXPECT_EQ(run.out.rfind(c.startWhenUnsynchronised, 0), 0u) << run.out;
        }
    }
}

// Without a receiver to ask the verdict rests on the kernel alone: sûre when a time
// service keeps the clock, else non vérifiée (3), never fausse (the sources' date
// aside, which no test machine's clock precedes).
TEST(QuorvelTickClock, WithoutAReceiverTheKernelAloneDecides)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "qemu-user carries neither the pseudo-terminal nor adjtimex as the kernel does";
    QTcpServer closed; // a port nobody listens on
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    const bool synchronised = KernelSaysSynchronised();
    struct Case {
        QStringList arguments;
        const char* says; // in the line when the kernel is not synchronised
    };
    const Case cases[] = {
        {{"--clock", "--gpsd=aucun"}, "aucun GPS consulté"},
        {{"--clock", "--gpsd=none"}, "aucun GPS consulté"},
        {{"--clock", QStringLiteral("--gpsd=127.0.0.1:%1").arg(port)}, "aucun GPS ne donne l'heure (gpsd, 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        const std::string row = c.arguments.join(u' ').toStdString();
        const ClockRun run = RunClock(c.arguments);
        EXPECT_EQ(run.err, "") << row;
        ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << row << run.out;
        EXPECT_EQ(run.exitCode, synchronised ? 0 : 3) << row << run.out;
        EXPECT_EQ(run.out.rfind(synchronised ? "horloge : sûre — " : "horloge : non vérifiée — ", 0), 0u)
            << row << run.out;
        if (!synchronised) {
            EXPECT_NE(run.out.find(c.says), std::string::npos) << row << run.out;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
