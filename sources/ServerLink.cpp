#include "ServerLink.h"

#include "HostLookup.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

int MillisecondsLeft(const QDeadlineTimer& deadline)
{
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

} // namespace

TServerLink::TServerLink(int retryMilliseconds, qint64 readBufferBytes, QObject* parent)
    : QObject(parent)
    , retryMilliseconds_(retryMilliseconds)
    , readBufferBytes_(std::max<qint64>(1, readBufferBytes))
{ }

TServerLink::~TServerLink()
{
    // The socket goes with its parent: nothing it says on its way reaches a link half
    // destroyed.
    if (socket_ != nullptr)
        socket_->disconnect(this);
}

void TServerLink::Open(const QString& host, quint16 port)
{
    Close();
    host_ = host;
    port_ = port;
    Connect();
}

void TServerLink::Close()
{
    if (retry_ != nullptr)
        retry_->stop();
    if (lookup_ != nullptr)
        lookup_->Cancel();
    DropSocket();
    untried_.clear();
    state_ = TState::Off;
}

void TServerLink::Drop()
{
    if (socket_ == nullptr)
        return;
    untried_.clear();
    Fail(TServerLoss::NoAnswer);
}

void TServerLink::Connect()
{
    state_ = TState::Connecting;
    // An address, or the loopback, without a lookup: the idle window starts no thread.
    if (const std::optional<QList<QHostAddress>> known = AddressesWithoutLookup(host_)) {
        ConnectTo(*known);
        return;
    }
    if (lookup_ == nullptr) {
        lookup_ = new THostLookup(this);
        connect(lookup_, &THostLookup::Found, this, &TServerLink::ConnectTo);
    }
    // A lookup of the same name still running (a resolver that hangs past the pause)
    // goes on: one thread, never one per retry.
    lookup_->Start(host_);
}

void TServerLink::ConnectTo(const QList<QHostAddress>& addresses)
{
    if (state_ != TState::Connecting || socket_ != nullptr)
        return;
    if (addresses.isEmpty()) {
        untried_.clear();
        Fail(TServerLoss::HostUnknown);
        return;
    }
    untried_ = addresses.mid(1);
    socket_ = new QTcpSocket(this);
    socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->setReadBufferSize(readBufferBytes_);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        state_ = TState::Connected;
        untried_.clear();
        emit Connected();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &TServerLink::Readable);
    connect(socket_, &QTcpSocket::disconnected, this, [this] { Fail(TServerLoss::NoAnswer); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { Fail(TServerLoss::NoAnswer); });
    // Asynchronous: the connection runs in the event loop.
    socket_->connectToHost(addresses.first(), port_);
}

void TServerLink::Fail(TServerLoss why)
{
    // The name's next address, while none has answered yet.
    const bool tryNext = socket_ != nullptr && state_ == TState::Connecting && !untried_.isEmpty();
    DropSocket();
    if (tryNext) {
        ConnectTo(QList<QHostAddress>(untried_));
        return;
    }
    state_ = TState::WaitingToRetry;
    if (retry_ == nullptr) {
        // Made on the first loss: a link that never loses its server holds no timer.
        retry_ = new QTimer(this);
        retry_->setSingleShot(true);
        retry_->setInterval(retryMilliseconds_);
        connect(retry_, &QTimer::timeout, this, &TServerLink::Connect);
    }
    // Waiting before the client hears of it: a client that opens or closes the link
    // in its answer finds no retry it did not ask for.
    retry_->start();
    emit Lost(why);
}

void TServerLink::DropSocket()
{
    if (socket_ == nullptr)
        return;
    // Whatever the socket says while it goes (its error, its end) is no longer ours,
    // and it is deleted once the event loop has left its own signals.
    socket_->disconnect(this);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
}

qint64 TServerLink::BytesAvailable() const
{
    return socket_ != nullptr ? socket_->bytesAvailable() : 0;
}

QByteArray TServerLink::Read(qint64 maxBytes)
{
    return socket_ != nullptr ? socket_->read(maxBytes) : QByteArray();
}

bool TServerLink::Write(const QByteArray& bytes)
{
    if (socket_ == nullptr || state_ != TState::Connected)
        return false;
    socket_->write(bytes);
    return true;
}

std::optional<TServerLoss> ConnectBefore(QTcpSocket& socket, const QString& host, quint16 port, QDeadlineTimer deadline)
{
    // The name first, within the time: Qt's socket would wait for its lookup as long
    // as the resolver takes, whatever the time given to waitForConnected.
    const std::optional<QList<QHostAddress>> addresses = LookUpHost(host, MillisecondsLeft(deadline));
    if (!addresses)
        return TServerLoss::NoAnswer;
    if (addresses->isEmpty())
        return TServerLoss::HostUnknown;
    socket.setProxy(QNetworkProxy::NoProxy);
    for (const QHostAddress& candidate : *addresses) {
        socket.connectToHost(candidate, port);
        if (socket.waitForConnected(MillisecondsLeft(deadline)))
            return std::nullopt;
        socket.abort();
    }
    return TServerLoss::NoAnswer;
}
