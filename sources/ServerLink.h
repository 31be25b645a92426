#pragma once

// The connection to one of the observer's servers, gpsd or an INDI server: the TCP
// socket, the name's lookup on a thread of its own (HostLookup.h), the name's
// addresses tried in turn, and a new try a while after the connection went or never
// came. What is said on the connection is the client's: the link connects, says when
// bytes wait and why the server is gone, and never holds more of what the server sent
// than its bound.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QTcpSocket;
class QTimer;
class THostLookup;

// Why a connection went or never came.
enum class TServerLoss {
    NoAnswer,    // refused, closed, reset, silent, or dropped by the client
    HostUnknown, // the name does not resolve
};

// The window's connection: never blocks. The servers are the observer's own, on their
// machine or network: never through a proxy, and Qt's proxy lookup (environment,
// system settings) is not woken.
class TServerLink : public QObject {
    Q_OBJECT
public:
    enum class TState {
        Off,            // nothing asked
        Connecting,     // the name looked up, or its addresses tried one after another
        Connected,      // Connected told; Readable as bytes come
        WaitingToRetry, // Lost told; the address is asked again after the pause
    };

    // `retryMilliseconds`: the pause after Lost before the address is asked again (no
    // timer runs while connected, nothing at all while off). `readBufferBytes`, above
    // 0: the most Qt holds of what the server sent and the client has not read;
    // beyond, the kernel's buffers fill and TCP slows the server down.
    TServerLink(int retryMilliseconds, qint64 readBufferBytes, QObject* parent = nullptr);
    ~TServerLink() override;

    // Drops whatever connection or lookup was under way and connects to `host`
    // (a name, an address, "localhost") at `port`: at once for an address or the
    // loopback, after the lookup for a name.
    void Open(const QString& host, quint16 port);
    // Drops the connection, abandons the lookup (its answer goes nowhere) and the
    // retry: Off, and nothing more is told.
    void Close();
    // Drops a connection whose server the client refuses (a stream it cannot read):
    // Lost(NoAnswer) is told at once, and the address asked again after the pause.
    void Drop();

    TState State() const { return state_; }
    // A lookup or a connection under way or made: opening the same address again
    // would only start it over.
    bool Asking() const { return state_ == TState::Connecting || state_ == TState::Connected; }
    int RetryMilliseconds() const { return retryMilliseconds_; }

    // What the server sent and the client has not read yet (at most readBufferBytes).
    qint64 BytesAvailable() const;
    // At most `maxBytes` of it. A read that empties Qt's bounded buffer is what lets
    // the socket take more from the kernel.
    QByteArray Read(qint64 maxBytes);
    // Sends while connected; false otherwise.
    bool Write(const QByteArray& bytes);

signals:
    // The server answered: the client says what it has to say first.
    void Connected();
    // Bytes wait to be read. Told again only when more come: a client that leaves some
    // unread comes back for them itself.
    void Readable();
    // The connection went, or none came from any of the name's addresses: the retry
    // is already waiting. The client forgets what the server had said.
    void Lost(TServerLoss why);

private:
    void Connect();
    void ConnectTo(const QList<QHostAddress>& addresses);
    void Fail(TServerLoss why);
    void DropSocket();

    const int retryMilliseconds_;
    const qint64 readBufferBytes_;
    QString host_;
    quint16 port_ = 0;
    TState state_ = TState::Off;
    QTcpSocket* socket_ = nullptr;
    QList<QHostAddress> untried_; // the name's further addresses, tried in turn
    THostLookup* lookup_ = nullptr;
    QTimer* retry_ = nullptr;
};

// For a program that waits for its answer (the command-line tool): connects `socket`
// to the first of `host`'s addresses that answers at `port`, each in turn, the name's
// lookup included, before `deadline`, blocking. Nothing once connected; else why not
// (a resolver that has not answered in time: nothing answers there).
std::optional<TServerLoss> ConnectBefore(QTcpSocket& socket, const QString& host, quint16 port,
                                         QDeadlineTimer deadline);
