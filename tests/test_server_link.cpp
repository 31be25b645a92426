// The connection both clients share (gpsd, INDI), on its own: a name's addresses
// tried in turn, a server that goes and comes back, a lookup abandoned, the bound on
// what it holds. The clients' own tests (test_sources, test_indi) speak their
// protocols through it.

#include "CoreApplication.h"
#include "HostLookup.h"
#include "LoopbackListener.h"
#include "RealIndi.h"
#include "ServerLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Short enough for a test to see two retries, long enough to tell apart from none.
constexpr int kPauseMilliseconds = 400;
// A timer fires up to 5 % early (Qt's coarse timers).
constexpr qint64 kPauseAtLeast = kPauseMilliseconds * 9 / 10;

class ServerLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartCoreApplication(); }

    static bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // What the link told, in order.
    struct TTold {
        int connected = 0;
        std::vector<TServerLoss> lost;
    };
    static void Listen(TServerLink& link, TTold& told)
    {
        QObject::connect(&link, &TServerLink::Connected, [&told] { ++told.connected; });
        QObject::connect(&link, &TServerLink::Lost, [&told](TServerLoss why) { told.lost.push_back(why); });
    }
};

// A name with two addresses, the first refusing: the window's link and the tool's
// blocking path both reach the second, and the window hears nothing of the refusal.
// The name is the test's own, in a hosts file that stands for /etc/hosts in a mount
// and network namespace (RunInOwnNetwork); the system's resolver answers it, and its
// order of the two addresses is whatever the resolver gives.
TEST_F(ServerLinkTest, TheNameSAddressesAreTriedInTurn)
{
    const QString name = QStringLiteral("deux.quorvel.test");
    // The namespace's run starts this program again, natively: under qemu-user it is a
    // foreign binary there. The link's own logic is the same on every architecture and
    // its other tests run emulated.
    if (!EmulatorWords().empty())
        GTEST_SKIP() << "the namespace's run is native; the link under qemu is checked by the other tests";
    if (!InsideOwnNetwork()) {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QFile hosts(folder.filePath(QStringLiteral("hosts")));
        ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
        hosts.write("127.0.0.1 localhost\n127.0.0.1 " + name.toLatin1() + "\n::1 " + name.toLatin1() + "\n");
        hosts.close();
        RunInOwnNetwork(hosts.fileName().toStdString());
        return;
    }
    const TProcessResult up = RunProgram({"ip", "link", "set", "lo", "up"}, std::chrono::seconds(10));
    ASSERT_EQ(up.exitCode, 0) << up.err;
    const std::optional<QList<QHostAddress>> addresses = LookUpHost(name, 5000);
    ASSERT_TRUE(addresses.has_value());
    ASSERT_EQ(addresses->size(), 2) << "the resolver gave other addresses than the hosts file's";
    // Only the second listens; at the same port on the first (the other family, in a
    // namespace where nothing else runs) the kernel refuses.
    QTcpServer server;
    ASSERT_TRUE(server.listen(addresses->at(1))) << server.errorString().toStdString();
    const quint16 port = server.serverPort();
    QList<QTcpSocket*> peers;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peers.append(server.nextPendingConnection()); });

    TServerLink link(kPauseMilliseconds, 4096);
    TTold told;
    Listen(link, told);
    link.Open(name, port);
    ASSERT_TRUE(WaitUntil([&] { return told.connected == 1 && !peers.isEmpty(); })) << "lost: " << told.lost.size();
    EXPECT_TRUE(told.lost.empty()) << "the first address's refusal was told";
    EXPECT_EQ(link.State(), TServerLink::TState::Connected);
    EXPECT_EQ(peers.first()->localAddress(), addresses->at(1));

    // The server goes: told once, and the name is asked again only after the pause,
    // then all its addresses in turn once more.
    QElapsedTimer sinceLoss;
    peers.first()->close();
    ASSERT_TRUE(WaitUntil([&] { return told.lost.size() == 1; }));
    sinceLoss.start();
    EXPECT_EQ(link.State(), TServerLink::TState::WaitingToRetry);
    ASSERT_TRUE(WaitUntil([&] { return told.connected == 2; }));
    EXPECT_GE(sinceLoss.elapsed(), kPauseAtLeast);
    EXPECT_EQ(told.lost.size(), 1u);
    EXPECT_EQ(peers.size(), 2);

    // The tool's blocking path, the same way.
    QTcpSocket socket;
    const std::optional<TServerLoss> loss = ConnectBefore(socket, name, port, QDeadlineTimer(3000));
    EXPECT_FALSE(loss.has_value()) << static_cast<int>(*loss);
    EXPECT_EQ(socket.peerAddress(), addresses->at(1));
}

// A server that goes and comes back at the same port: asked again after the pause each
// time, not before, until it answers. A connection the client refuses (Drop) is told
// lost at once and asked again the same way.
TEST_F(ServerLinkTest, AServerThatGoesIsAskedAgainAfterThePauseUntilItComesBack)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    QTcpSocket* peer = nullptr;
    int accepted = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        ++accepted;
    });

    TServerLink link(kPauseMilliseconds, 4096);
    TTold told;
    Listen(link, told);
    link.Open(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(WaitUntil([&] { return told.connected == 1 && peer != nullptr; }));
    EXPECT_TRUE(link.Write("hello\n"));
    ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() == 6; }));

    // Refused by the client: lost at once, before the event loop turns.
    link.Drop();
    ASSERT_EQ(told.lost.size(), 1u);
    EXPECT_EQ(told.lost[0], TServerLoss::NoAnswer);
    EXPECT_EQ(link.State(), TServerLink::TState::WaitingToRetry);
    EXPECT_FALSE(link.Write("late\n"));
    QElapsedTimer since;
    since.start();
    ASSERT_TRUE(WaitUntil([&] { return told.connected == 2; }));
    EXPECT_GE(since.elapsed(), kPauseAtLeast);
    EXPECT_EQ(accepted, 2);

    // The server goes: its connection, then its port.
    server.close();
    peer->close();
    ASSERT_TRUE(WaitUntil([&] { return told.lost.size() == 2; }));
    since.restart();
    // Asked again after the pause: refused, and the pause begins again.
    ASSERT_TRUE(WaitUntil([&] { return told.lost.size() == 3; }));
    EXPECT_GE(since.elapsed(), kPauseAtLeast);
    since.restart();
    EXPECT_EQ(link.State(), TServerLink::TState::WaitingToRetry);

    // Back at the same port: the next try reaches it.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port)) << server.errorString().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return told.connected == 3; }));
    EXPECT_GE(since.elapsed(), kPauseAtLeast);
    EXPECT_EQ(told.lost.size(), 3u);
    EXPECT_EQ(link.State(), TServerLink::TState::Connected);
    EXPECT_EQ(accepted, 3);

    // Closed: nothing more is asked, nor told.
    link.Close();
    WaitUntil([] { return false; }, kPauseMilliseconds * 2);
    EXPECT_EQ(accepted, 3);
    EXPECT_EQ(told.lost.size(), 3u);
    EXPECT_EQ(link.State(), TServerLink::TState::Off);
}

// A lookup abandoned while it runs (the link closed, opened elsewhere or destroyed):
// its answer, "unknown" from the test's resolver (SlowLookup.cpp) as soon as its thread
// asks, goes nowhere.
TEST_F(ServerLinkTest, AnAbandonedLookupSAnswerGoesNowhere)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    enum class TAbandon { Close, OpenElsewhere, Destroy };
    const struct {
        TAbandon how;
        const char* what;
    } kCases[] = {
        {TAbandon::Close, "closed"}, {TAbandon::OpenElsewhere, "opened elsewhere"}, {TAbandon::Destroy, "destroyed"}};
    for (const auto& c : kCases) {
        auto link = std::make_unique<TServerLink>(kPauseMilliseconds, 4096);
        TTold told;
        QObject context;
        QObject::connect(link.get(), &TServerLink::Connected, &context, [&told] { ++told.connected; });
        QObject::connect(link.get(), &TServerLink::Lost, &context,
                         [&told](TServerLoss why) { told.lost.push_back(why); });
        link->Open(QStringLiteral("abandon.invalid"), 2947);
        EXPECT_EQ(link->State(), TServerLink::TState::Connecting) << c.what;
        QElapsedTimer timer;
        timer.start();
        switch (c.how) {
        case TAbandon::Close:
            link->Close();
            break;
        case TAbandon::OpenElsewhere:
            link->Open(QStringLiteral("127.0.0.1"), server.serverPort());
            break;
        case TAbandon::Destroy:
            link.reset();
            break;
        }
        EXPECT_LT(timer.elapsed(), 200) << c.what << ": waited for the lookup";
        // Long past the answer of a resolver that answers at once.
        WaitUntil([] { return false; }, 300);
        EXPECT_TRUE(told.lost.empty()) << c.what << ": the abandoned lookup's answer was told";
        if (c.how == TAbandon::Close) {
            EXPECT_EQ(link->State(), TServerLink::TState::Off);
        }
        if (c.how == TAbandon::OpenElsewhere) {
            EXPECT_EQ(told.connected, 1);
            EXPECT_EQ(link->State(), TServerLink::TState::Connected);
        }
    }
    // The name itself, not abandoned, is unknown: told so, once.
    TServerLink link(kPauseMilliseconds, 4096);
    TTold told;
    Listen(link, told);
    link.Open(QStringLiteral("abandon.invalid"), 2947);
    ASSERT_TRUE(WaitUntil([&] { return !told.lost.empty(); }));
    EXPECT_EQ(told.lost, std::vector<TServerLoss>{TServerLoss::HostUnknown});
    EXPECT_EQ(link.State(), TServerLink::TState::WaitingToRetry);
}

// A server that sends faster than its client reads: the link holds no more than its
// bound, and the rest waits in the kernel until the client reads.
TEST_F(ServerLinkTest, WhatTheServerSentIsHeldWithinTheBound)
{
    const TLoopbackListener loopback = ListenOnLoopback();
    ASSERT_GE(loopback.fd, 0);
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0};
    std::thread flood([&] {
        const int peer = ::accept(loopback.fd, nullptr, nullptr);
        if (peer < 0)
            return;
        const QByteArray block(64 * 1024, 'x');
        for (ssize_t n = 0; !stop && n >= 0;) {
            n = ::send(peer, block.constData(), static_cast<size_t>(block.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += n;
            else if (errno == EAGAIN || errno == EWOULDBLOCK) {
                n = 0;
                ::usleep(1000);
            }
        }
        ::close(peer);
    });

    constexpr qint64 kBound = 16 * 1024;
    TServerLink link(kPauseMilliseconds, kBound);
    TTold told;
    Listen(link, told);
    link.Open(QStringLiteral("127.0.0.1"), loopback.port);
    ASSERT_TRUE(WaitUntil([&] { return told.connected == 1; }));
    // Unread for a while: the server is held back by TCP, not taken in by the link.
    WaitUntil([] { return false; }, 500);
    EXPECT_LE(link.BytesAvailable(), kBound);
    EXPECT_GT(link.BytesAvailable(), 0);
    // Read: more comes, well past the bound, in reads of the bound at most.
    qint64 read = 0;
    WaitUntil(
        [&] {
            const QByteArray bytes = link.Read(1 << 20);
            EXPECT_LE(bytes.size(), kBound);
            read += bytes.size();
            return read > 8 * kBound;
        },
        5000);
    EXPECT_GT(read, 8 * kBound);
    EXPECT_TRUE(told.lost.empty());
    stop = true;
    link.Close();
    flood.join();
    ::close(loopback.fd);
}

} // namespace
