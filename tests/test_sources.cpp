// Where the time and the place come from: the verdict on the computer's clock as a
// table of witnesses, and gpsd's JSON through a loopback server of the test's own.

#include "ClockVerdict.h"
#include "Gpsd.h"
#include "KernelClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr double kCeiling = kKernelErrorCeilingSeconds;
constexpr std::int64_t kSourcesDate = 1795824000; // 2026-11-28T00:00Z, the build of these sources
constexpr std::int64_t kNow = 1796860800;         // 2026-12-10T00:00Z

TKernelClockState Kernel(double maximumError, double estimatedError = 0.001)
{
    return TKernelClockState{true, maximumError, estimatedError};
}

TEST(ClockVerdict, ATableOfWitnesses)
{
    struct Case {
        const char* what;
        TKernelClockState kernel;
        std::optional<double> gpsAhead;
        std::int64_t system;
        std::optional<std::int64_t> sources;
        TClockVerdict verdict;
        const char* reason;
    };
    const auto U = TClockVerdict::Unverified;
    const auto S = TClockVerdict::Sure;
    const auto W = TClockVerdict::Wrong;
    const Case cases[] = {
        {"synchronised, no GPS",
         Kernel(0.5, 0.012),
         {},
         kNow,
         kSourcesDate,
         S,
         "horloge de l'ordinateur synchronisée par un service de temps (erreur estimée 0,012 s, au plus 0,500 s)"},
        {"synchronised just below the ceiling", Kernel(15.999), {}, kNow, kSourcesDate, S, nullptr},
        {"at the ceiling: not synchronised",
         Kernel(kCeiling),
         {},
         kNow,
         kSourcesDate,
         U,
         "horloge de l'ordinateur qu'aucun service de temps ne synchronise ; aucun GPS ne donne l'heure (gpsd, "
         "localhost:2947) : l'heure sidérale n'est juste que si l'horloge l'est"},
        {"kernel silent", TKernelClockState{}, {}, kNow, kSourcesDate, U, nullptr},
        {"synchronised, a GPS far off (cold start): still sure", Kernel(0.5), 3600.0, kNow, kSourcesDate, S, nullptr},
        {"unsynchronised, GPS agrees", Kernel(kCeiling), 0.3, kNow, kSourcesDate, S,
         "d'après le GPS, l'horloge de l'ordinateur est à l'heure à moins d'une seconde près"},
        {"unsynchronised, GPS 59.4 s ahead", Kernel(kCeiling), 59.4, kNow, kSourcesDate, S,
         "d'après le GPS, l'horloge de l'ordinateur retarde de 59 s"},
        {"unsynchronised, GPS 60 s ahead", Kernel(kCeiling), 60.0, kNow, kSourcesDate, W,
         "d'après le GPS, l'horloge de l'ordinateur retarde de 1 min 0 s : l'heure sidérale et l'angle horaire "
         "retardent d'autant"},
        {"unsynchronised, GPS 2 h 14 min ahead", Kernel(kCeiling), 2 * 3600 + 14 * 60 + 10.0, kNow, kSourcesDate, W,
         "d'après le GPS, l'horloge de l'ordinateur retarde de 2 h 14 min : l'heure sidérale et l'angle horaire "
         "retardent d'autant"},
        {"unsynchronised, GPS 10 min behind", Kernel(kCeiling), -600.0, kNow, kSourcesDate, W,
         "d'après le GPS, l'horloge de l'ordinateur avance de 10 min 0 s : l'heure sidérale et l'angle horaire "
         "avancent d'autant"},
        {"a clock before the sources' date",
         Kernel(kCeiling),
         {},
         86400 * 3,
         kSourcesDate,
         W,
         "l'horloge de l'ordinateur indique une date antérieure au 28/11/2026, date de ce programme : elle n'a pas "
         "été mise à l'heure, l'heure sidérale et l'angle horaire sont faux d'autant"},
        {"before the sources' date, even synchronised", Kernel(0.1), {}, kSourcesDate - 1, kSourcesDate, W, nullptr},
        {"on the sources' date", Kernel(kCeiling), {}, kSourcesDate, kSourcesDate, U, nullptr},
        {"no sources' date known: no such check", Kernel(kCeiling), {}, 0, {}, U, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TClockWitnesses w;
        w.kernel = c.kernel;
        w.gpsAheadSeconds = c.gpsAhead;
        w.systemSeconds = c.system;
        w.sourcesDateSeconds = c.sources;
        w.gpsdAddress = "localhost:2947";
        const TClockJudgement j = JudgeClock(w);
        EXPECT_EQ(j.verdict, c.verdict);
        EXPECT_EQ(j.word, c.verdict == S ? "sûre" : c.verdict == W ? "fausse" : "non vérifiée");
        if (c.reason) {
            EXPECT_EQ(j.reason, c.reason);
        }
        EXPECT_EQ(ClockLine(j), "horloge : " + j.word + " — " + j.reason);
    }
    // gpsd turned off: the text says no GPS was asked.
    TClockWitnesses off;
    off.kernel = Kernel(kCeiling);
    EXPECT_EQ(JudgeClock(off).reason, "horloge de l'ordinateur qu'aucun service de temps ne synchronise ; aucun GPS "
                                      "consulté : l'heure sidérale n'est juste que si l'horloge l'est");
}

TEST(ClockVerdict, DurationsAndExitStatuses)
{
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0, "0 s"},
                          {0.4, "0 s"},
                          {45, "45 s"},
                          {-45.6, "46 s"},
                          {60, "1 min 0 s"},
                          {603, "10 min 3 s"},
                          {3600, "1 h 0 min"},
                          {8049, "2 h 14 min"},
                          {86399, "23 h 59 min"},
                          {86400, "1 j 0 h"},
                          {3 * 86400 + 4 * 3600 + 59 * 60, "3 j 4 h"}};
    for (const Case& c : cases)
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(ClockExitStatus(TClockVerdict::Sure), 0);
    EXPECT_EQ(ClockExitStatus(TClockVerdict::Unverified), 3);
    EXPECT_EQ(ClockExitStatus(TClockVerdict::Wrong), 4);
}

TEST(KernelClock, TheSystemClockAndTheKernelAnswer)
{
    const TKernelClockState kernel = ReadKernelClock();
    EXPECT_TRUE(kernel.known);
    EXPECT_GE(kernel.maximumErrorSeconds, 0);
    EXPECT_NEAR(SystemClockMilliseconds(), QDateTime::currentMSecsSinceEpoch(), 1000);
    // The build knew the date of its sources (the last commit's, here), not later than now.
    ASSERT_TRUE(SourcesDateSeconds());
    EXPECT_LE(*SourcesDateSeconds(), QDateTime::currentSecsSinceEpoch());
}

TEST(Gpsd, Addresses)
{
    struct Case {
        const char* text;
        const char* host; // nullptr: refused
        int port;
    };
    const Case cases[] = {
        {"localhost:2947", "localhost", 2947},
        {"192.168.1.20:2947", "192.168.1.20", 2947},
        {"[::1]:2947", "::1", 2947},
        {"pi.local:1", "pi.local", 1},
        {"pi:65535", "pi", 65535},
        {"pi:65536", nullptr, 0},
        {"pi:0", nullptr, 0},
        {"pi", nullptr, 0},
        {":2947", nullptr, 0},
        {"pi:", nullptr, 0},
        {"pi:29a7", nullptr, 0},
        {"::1:2947", nullptr, 0},
        {"[]:2947", nullptr, 0},
        {"p i:2947", nullptr, 0},
        {"pi:-1", nullptr, 0},
        {"aucun", nullptr, 0},
    };
    for (const Case& c : cases) {
        const std::optional<TGpsdAddress> address = ParseGpsdAddress(c.text);
        ASSERT_EQ(address.has_value(), c.host != nullptr) << c.text;
        if (address) {
            EXPECT_EQ(address->host.toStdString(), c.host) << c.text;
            EXPECT_EQ(address->port, c.port) << c.text;
            EXPECT_EQ(GpsdAddressText(*address), c.text);
        }
    }
    EXPECT_TRUE(GpsdTurnedOff("aucun"));
    EXPECT_TRUE(GpsdTurnedOff("none"));
    EXPECT_FALSE(GpsdTurnedOff("Aucun"));
    EXPECT_FALSE(GpsdTurnedOff("localhost:2947"));
}

TEST(Gpsd, WhatALineTells)
{
    using K = TGpsdReport::TKind;
    constexpr std::int64_t kReceived = 1796860800500; // 2026-12-10T00:00:00.500Z
    struct Case {
        const char* line;
        K kind;
        double ahead;
        std::optional<double> lat, lon;
    };
    const Case cases[] = {
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:10:00.000Z","lat":48.85,"lon":2.35})", K::Fix, 599.5, 48.85,
         2.35},
        {R"({"class":"TPV","mode":2,"time":"2026-12-10T00:00:00.000Z","lat":-33.87,"lon":151.2})", K::Fix, -0.5, -33.87,
         151.2},
        {R"({"class":"TPV","mode":2,"time":"2026-12-10T00:00:00Z"})", K::Fix, -0.5, {}, {}},
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:00:00.000Z","lat":91,"lon":200})", K::Fix, -0.5, {}, {}},
        // At a pole the hour angle means nothing: a latitude of exactly 90 is no place
        // for the sky, as --latitude=90 is not.
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:00:00.000Z","lat":-90,"lon":180})", K::Fix, -0.5, {}, 180},
        {R"({"class":"TPV","mode":3,"time":"2026-12-10T00:00:00.000Z","lat":89.99,"lon":-180})", K::Fix, -0.5, 89.99,
         -180},
        {R"({"class":"TPV","mode":1,"time":"2026-12-10T00:00:00.000Z"})", K::NoFix, 0, {}, {}},
        {R"({"class":"TPV","mode":0})", K::NoFix, 0, {}, {}},
        {R"({"class":"TPV","mode":3,"time":"hier"})", K::NoFix, 0, {}, {}},
        {R"({"class":"TOFF","real_sec":1796861400,"real_nsec":0,"clock_sec":1796860800,"clock_nsec":250000000})",
         K::TimeOffset,
         599.75,
         {},
         {}},
        {R"({"class":"TOFF","real_sec":1796861400})", K::Other, 0, {}, {}},
        {R"({"class":"VERSION","release":"3.25"})", K::Other, 0, {}, {}},
        {"garbage\x01\xff", K::Other, 0, {}, {}},
        {"[1,2]", K::Other, 0, {}, {}},
        {"", K::Other, 0, {}, {}},
    };
    for (const Case& c : cases) {
        const TGpsdReport r = ParseGpsdLine(QByteArray(c.line), kReceived);
        EXPECT_EQ(r.kind, c.kind) << c.line;
        if (c.kind == K::Fix || c.kind == K::TimeOffset) {
            EXPECT_NEAR(r.gpsAheadSeconds, c.ahead, 1e-6) << c.line;
        }
        EXPECT_EQ(r.latitudeDegrees, c.lat) << c.line;
        EXPECT_EQ(r.longitudeDegrees, c.lon) << c.line;
    }
}

// ---------------------------------------------------------------- a loopback gpsd

class GpsdClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_sources";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            peer_ = server_.nextPendingConnection();
            QObject::connect(peer_, &QTcpSocket::readyRead, [this] { asked_ += peer_->readAll(); });
        });
    }

    TGpsdAddress Address() const { return TGpsdAddress{QStringLiteral("127.0.0.1"), server_.serverPort()}; }

    static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    static QByteArray Tpv(double aheadSeconds, double lat, double lon)
    {
        const QDateTime time = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(aheadSeconds * 1000));
        return QStringLiteral(R"({"class":"TPV","mode":3,"time":"%1","lat":%2,"lon":%3})")
                   .arg(time.toString(Qt::ISODateWithMs))
                   .arg(lat)
                   .arg(lon)
                   .toUtf8()
               + "\n";
    }

    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    QByteArray asked_;
};

TEST_F(GpsdClientTest, WatchesThenTakesTheFixAndForgetsItWhenGpsdGoes)
{
    TGpsdClient client;
    QSignalSpy changed(&client, &TGpsdClient::FixChanged);
    client.SetAddress(Address());
    ASSERT_TRUE(WaitUntil([&] { return asked_.contains('\n'); }));
    EXPECT_EQ(asked_, QByteArray("?WATCH={\"enable\":true,\"json\":true}\n"));

    // What gpsd says first, garbage, a TPV without a fix: no fix.
    peer_->write(R"({"class":"VERSION","release":"3.25","proto_major":3})"
                 "\n"
                 "\x01\x02 not json\n"
                 R"({"class":"TPV","mode":1})"
                 "\n");
    WaitUntil([] { return false; }, 200);
    EXPECT_FALSE(client.Fix());

    peer_->write(Tpv(600, 48.85, 2.35));
    ASSERT_TRUE(WaitUntil([&] { return client.Fix().has_value(); }));
    EXPECT_NEAR(client.Fix()->gpsAheadSeconds, 600, 1.0);
    EXPECT_EQ(client.Fix()->latitudeDegrees, 48.85);
    EXPECT_EQ(client.Fix()->longitudeDegrees, 2.35);

    // A TOFF pairs the GPS second with the system clock: the better measure.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    peer_->write(QStringLiteral(R"({"class":"TOFF","real_sec":%1,"real_nsec":0,"clock_sec":%2,"clock_nsec":0})")
                     .arg(now + 7200)
                     .arg(now)
                     .toUtf8()
                 + "\n" + Tpv(600, 48.85, 2.35));
    ASSERT_TRUE(WaitUntil([&] { return client.Fix() && std::abs(client.Fix()->gpsAheadSeconds - 7200) < 1e-6; }));

    // A fix lost, then found again.
    peer_->write(R"({"class":"TPV","mode":1})"
                 "\n");
    ASSERT_TRUE(WaitUntil([&] { return !client.Fix(); }));
    peer_->write(Tpv(0, 48.85, 2.35));
    ASSERT_TRUE(WaitUntil([&] { return client.Fix().has_value(); }));

    // gpsd closes the connection: the fix goes, a retry waits 30 s.
    peer_->disconnectFromHost();
    ASSERT_TRUE(WaitUntil([&] { return !client.Fix(); }));
    EXPECT_GE(changed.count(), 4);
}

TEST_F(GpsdClientTest, RetriesEveryThirtySecondsWhileNoGpsdAnswersAndNeverBlocks)
{
    const quint16 port = server_.serverPort();
    server_.close(); // nobody listens there now
    TGpsdClient client;
    QElapsedTimer timer;
    timer.start();
    client.SetAddress(TGpsdAddress{QStringLiteral("127.0.0.1"), port});
    EXPECT_LT(timer.elapsed(), 100) << "connecting blocked";
    WaitUntil([] { return false; }, 300);
    const auto* retry = client.findChild<QTimer*>();
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isActive());
    EXPECT_EQ(retry->interval(), TGpsdClient::kRetryMilliseconds);
    EXPECT_TRUE(retry->isSingleShot());

    // Turned off: no timer left running, nothing asked.
    client.SetAddress(std::nullopt);
    EXPECT_FALSE(retry->isActive());
}

TEST_F(GpsdClientTest, TheToolWaitsAtMostItsTimeForAFix)
{
    // The tool's blocking question, against a server in a thread of its own.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const TGpsdAddress where{QStringLiteral("127.0.0.1"), ntohs(address.sin_port)};

    // First a gpsd that answers with a fix 10 minutes ahead, then one that says
    // nothing: the second question ends after its 300 ms, without a fix.
    const QByteArray fix = Tpv(600, 48.85, 2.35);
    std::thread server([listener, fix] {
        for (int i = 0; i < 2; ++i) {
            const int peer = ::accept(listener, nullptr, nullptr);
            if (peer < 0)
                return;
            char buffer[256];
            [[maybe_unused]] const ssize_t read = ::read(peer, buffer, sizeof buffer);
            if (i == 0) [[maybe_unused]]
                const ssize_t written = ::write(peer, fix.constData(), fix.size());
            ::usleep(600000);
            ::close(peer);
        }
    });
    // Through the tool's whole question: the fix 10 minutes ahead is judged with
    // the kernel's own view (a synchronised kernel keeps it sûre).
    const TClockJudgement judged = JudgeSystemClock(where, 3000);
    const bool synchronised = KernelSynchronised(ReadKernelClock());
    EXPECT_EQ(judged.verdict, synchronised ? TClockVerdict::Sure : TClockVerdict::Wrong) << judged.reason;
    if (!synchronised) {
        EXPECT_EQ(judged.reason.rfind("d'après le GPS, l'horloge de l'ordinateur retarde de 10 min", 0), 0u)
            << judged.reason;
    }
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(AskGpsdOnce(where, 300));
    EXPECT_LT(timer.elapsed(), 550);
    server.join();
    ::close(listener);
}

} // namespace
