#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A start that hands over waits this long for the running window's socket; the
// kernel queues the connection and the command line even while that window is busy,
// so this is only reached when something is badly wrong.
constexpr int kHandOverMilliseconds = 3000;

// Listening and handing over race with another start or the end of the running
// window: a few rounds settle it.
constexpr int kClaimRounds = 3;

// A command line is a few options; anything longer is not one of ours.
constexpr qsizetype kMaxCommandLineBytes = 64 * 1024;

// Arguments are sent as they were given, bytes and all, each ended by a NUL (which
// no argument can hold).
QByteArray Encode(const std::vector<std::string>& arguments)
{
    QByteArray message;
    for (const std::string& argument : arguments) {
        message.append(argument.data(), static_cast<qsizetype>(argument.size()));
        message.append('\0');
    }
    return message;
}

std::vector<std::string> Decode(const QByteArray& message)
{
    std::vector<std::string> arguments;
    qsizetype start = 0;
    for (qsizetype end = message.indexOf('\0'); end >= 0; end = message.indexOf('\0', start)) {
        arguments.emplace_back(message.constData() + start, static_cast<std::size_t>(end - start));
        start = end + 1;
    }
    return arguments;
}

// The user at the other end of a connected local socket.
bool PeerIsUser(qintptr descriptor, uid_t user)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == user;
}

} // namespace

TSingleInstance::TSingleInstance(const std::string& settingsPath, QObject* parent)
    : QObject(parent)
    , name_(ServerName(settingsPath, getuid()))
    , server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            Accept(socket);
    });
}

QString TSingleInstance::ServerName(const std::string& settingsPath, uid_t user)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(static_cast<qulonglong>(user)));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArrayView(settingsPath.data(), static_cast<qsizetype>(settingsPath.size())));
    return QStringLiteral("quorvel-") + QString::fromLatin1(hash.result().toHex().left(32));
}

bool TSingleInstance::ListenOrHandOver(const std::vector<std::string>& arguments)
{
    for (int round = 0; round < kClaimRounds; ++round) {
        if (server_->listen(name_))
            return true;
        if (server_->serverError() != QAbstractSocket::AddressInUseError)
            return true;
        if (HandOver(arguments))
            return false;
        // The running window ended between the two steps: listen again.
    }
    return true;
}

bool TSingleInstance::HandOver(const std::vector<std::string>& arguments)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name_, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kHandOverMilliseconds) || !PeerIsUser(socket.socketDescriptor(), getuid()))
        return false;
    socket.write(Encode(arguments));
    socket.disconnectFromServer(); // sends what is buffered first
    if (socket.state() != QLocalSocket::UnconnectedState && !socket.waitForDisconnected(kHandOverMilliseconds))
        return false;
    return true;
}

void TSingleInstance::Accept(QLocalSocket* socket)
{
    socket->setParent(this);
    if (!PeerIsUser(socket->socketDescriptor(), getuid())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The command line is complete when the other start closes its end.
    auto message = std::make_shared<QByteArray>();
    auto tooLong = std::make_shared<bool>(false);
    connect(socket, &QLocalSocket::readyRead, this, [socket, message, tooLong] {
        message->append(socket->readAll());
        if (message->size() > kMaxCommandLineBytes) {
            *tooLong = true;
            message->clear();
            socket->abort();
        }
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, message, tooLong] {
        if (!*tooLong)
            message->append(socket->readAll());
        socket->deleteLater();
        if (!*tooLong && message->size() <= kMaxCommandLineBytes && onCommandLine)
            onCommandLine(Decode(*message));
    });
}
