// quorvel-tick --clock run as a process: one French line on the computer's clock, and
// the return code a script tests (0 fiable, 3 non vérifiée, 4 fausse), against a real
// gpsd fed through a pseudo-terminal. The kernel's own state on the machine that runs
// the test decides between fiable and the rest: it is read here as the tool reads it.

#include "ClockVerdict.h"
#include "KernelClock.h"
#include "ProcessRun.h"
#include "RealGpsd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct ClockRun {
    int exitCode = -1;
    std::string out, err;
};

// The tool with `arguments`, while the receiver sends its sentences every half second.
ClockRun RunClock(const QStringList& arguments, RealGpsd* gpsd = nullptr, double aheadSeconds = 0,
                  TReceiver receiver = TReceiver::SeesTheSky, const QString& rmcDate = QString())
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
            gpsd->Send(aheadSeconds, receiver, rmcDate);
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

// Only a receiver that sees the sky is a witness: a virtual GPS repeating the
// computer's clock, or a receiver whose date rolled back, never vouches for the
// clock nor condemns it.
TEST(QuorvelTickClock, AReceiverThatSeesTheSkyJudgesTheClockAndNoOtherDoes)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "qemu-user carries neither the pseudo-terminal nor adjtimex as the kernel does";
    RealGpsd gpsd;
    ASSERT_TRUE(gpsd.Installed()) << "gpsd is not installed (scripts/install-deps)";
    ASSERT_TRUE(gpsd.Listening()) << gpsd.Said().toStdString();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(gpsd.Port());
    // The day and month of today, in a year 99 that gpsd carries to 2019.
    const QString rolledOver = QDateTime::currentDateTimeUtc().toString(QStringLiteral("ddMM")) + "99";

    struct Case {
        const char* what;
        double aheadSeconds;
        TReceiver receiver;
        QString rmcDate;
        const char* lineWhenUnsynchronised; // the whole line
        int statusWhenUnsynchronised;
    };
    const std::string where = "(gpsd, " + address.toStdString() + ")";
    const Case cases[] = {
        {"10 min ahead",
         600,
         TReceiver::SeesTheSky,
         {},
         "horloge : fausse — d'après le GPS, l'horloge de l'ordinateur retarde de 10 min. L'heure sidérale et "
         "l'angle horaire retardent d'autant.",
         4},
        {"agrees", 0, TReceiver::SeesTheSky, {}, nullptr, 0},
        {"without satellites, agreeing", 0, TReceiver::WithoutSatellites, {}, nullptr, 3},
        {"without satellites, 10 min ahead", 600, TReceiver::WithoutSatellites, {}, nullptr, 3},
        {"dated 99", 0, TReceiver::SeesTheSky, rolledOver, nullptr, 3},
    };
    const bool synchronised = KernelSaysSynchronised();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClockRun run = RunClock({"--clock", "--gpsd=" + address}, &gpsd, c.aheadSeconds, c.receiver, c.rmcDate);
        EXPECT_EQ(run.err, "");
        ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        if (synchronised) {
            // A kept clock is never condemned by a receiver (leap seconds after a cold start).
            EXPECT_EQ(run.exitCode, 0) << run.out;
            EXPECT_EQ(run.out.rfind("horloge : fiable — ", 0), 0u) << run.out;
            continue;
        }
        EXPECT_EQ(run.exitCode, c.statusWhenUnsynchronised) << run.out;
        if (c.lineWhenUnsynchronised) {
            EXPECT_EQ(run.out, std::string(c.lineWhenUnsynchronised) + "\n");
        } else if (c.receiver == TReceiver::WithoutSatellites) {
            EXPECT_EQ(run.out, "horloge : non vérifiée — l'horloge de l'ordinateur n'est synchronisée par aucun "
                               "service de temps et le GPS donne une position sans voir de satellites "
                                   + where
                                   + ". GPS sans satellites : simulé ? Il ne compte ni pour l'heure ni pour la "
                                     "position. L'heure sidérale n'est juste que si l'horloge l'est.\n");
        } else if (!c.rmcDate.isEmpty()) {
            EXPECT_EQ(run.out.rfind("horloge : non vérifiée — l'horloge de l'ordinateur n'est synchronisée par aucun "
                                    "service de temps et le GPS donne la date du ",
                                    0),
                      0u)
                << run.out;
            EXPECT_NE(run.out.find("/2019, antérieure à ce programme " + where
                                   + ". Date du GPS invraisemblable : elle ne compte pas."),
                      std::string::npos)
                << run.out;
        } else {
            EXPECT_EQ(run.out.rfind("horloge : fiable — d'après le GPS, l'horloge de l'ordinateur est à l'heure", 0),
                      0u)
                << run.out;
        }
    }
}

// Without a receiver to ask the verdict rests on the kernel alone: fiable when a
// time service keeps the clock, else non vérifiée (3), never fausse (the sources'
// date aside, which no test machine's clock precedes); the line says why no GPS
// answered.
TEST(QuorvelTickClock, WithoutAReceiverTheKernelAloneDecides)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "qemu-user carries neither the pseudo-terminal nor adjtimex as the kernel does";
    QTcpServer closed; // a port nobody listens on
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    RealGpsd silent; // a real gpsd whose receiver says nothing
    ASSERT_TRUE(silent.Listening()) << silent.Said().toStdString();
    const QString silentAddress = QStringLiteral("127.0.0.1:%1").arg(silent.Port());
    const bool synchronised = KernelSaysSynchronised();
    struct Case {
        QStringList arguments;
        std::string says; // in the line when the kernel is not synchronised
    };
    const Case cases[] = {
        {{"--clock", "--gpsd=aucun"}, "et aucun GPS n'est consulté."},
        {{"--clock", "--gpsd=none"}, "et aucun GPS n'est consulté."},
        {{"--clock", QStringLiteral("--gpsd=127.0.0.1:%1").arg(port)},
         "et aucun GPS ne répond (gpsd, 127.0.0.1:" + std::to_string(port) + ")."},
        {{"--clock", "--gpsd=gps.invalid:2947"}, "et le nom d'hôte de gpsd est inconnu (gpsd, gps.invalid:2947)."},
        {{"--clock", "--gpsd=" + silentAddress},
         "et le GPS n'a pas de position (gpsd, " + silentAddress.toStdString() + ")."},
    };
    for (const Case& c : cases) {
        const std::string row = c.arguments.join(u' ').toStdString();
        const ClockRun run = RunClock(c.arguments);
        EXPECT_EQ(run.err, "") << row;
        ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << row << run.out;
        EXPECT_EQ(run.exitCode, synchronised ? 0 : 3) << row << run.out;
        if (synchronised) {
            EXPECT_EQ(run.out.rfind("horloge : fiable — ", 0), 0u) << row << run.out;
            continue;
        }
        EXPECT_EQ(run.out, "horloge : non vérifiée — l'horloge de l'ordinateur n'est synchronisée par aucun service "
                           "de temps "
                               + c.says + " L'heure sidérale n'est juste que si l'horloge l'est.\n")
            << row;
    }
}

// A name server that does not answer (SlowLookup.cpp holds "gps.lent.invalid" 20 s):
// the tool waits its 3 s for gpsd, the name's lookup included, then says nobody
// answered.
TEST(QuorvelTickClock, ANameThatTakesLongToResolveIsWaitedForAtMostTheToolsTime)
{
    if (UnderUserModeEmulator())
        GTEST_SKIP() << "LD_PRELOAD would reach the emulator before the tool; the lookup's own test runs there";
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUORVEL_SLOW_LOOKUP));
    tool.setProcessEnvironment(environment);
    QElapsedTimer elapsed;
    elapsed.start();
    tool.start(QString::fromStdString(BuildProgram("quorvel-tick")),
               {QStringLiteral("--clock"), QStringLiteral("--gpsd=gps.lent.invalid:2947")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_LT(elapsed.elapsed(), 5000) << "the tool waited for the name past its time";
    const std::string out = tool.readAllStandardOutput().toStdString();
    if (!KernelSaysSynchronised()) {
        EXPECT_NE(out.find("aucun GPS ne répond (gpsd, gps.lent.invalid:2947)"), std::string::npos) << out;
    }
    EXPECT_EQ(tool.readAllStandardError().toStdString(), "");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
