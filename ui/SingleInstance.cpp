#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A start that hands over waits this long for the running window to take the command
// line and say so, and Claim tries twice: 5 s in all before calling it frozen. A
// window that answers does so within milliseconds, even while busy: the event loop
// takes the connection between two ticks. But a window listens as soon as it holds
// the lock, before its first paint, and on a slow board under load (or under an
// emulator) that start takes seconds.
constexpr int kHandOverMilliseconds = 2500;
// A window that has just taken the lock listens a moment later: try again this often.
constexpr int kConnectRetryMilliseconds = 50;

// A command line is a few options; anything longer is not one of ours.
constexpr qsizetype kMaxCommandLineBytes = 64 * 1024;
// The byte count that opens a message: "<digits>:".
constexpr qsizetype kMaxHeaderBytes = 12;
// The running window's answer once it has the whole command line (ASCII ACK).
constexpr char kAcknowledgement = '\x06';

// A message is the byte count of its body, a colon, and the body: the arguments as
// they were given, bytes and all, each ended by a NUL (which no argument can hold).
QByteArray Encode(const std::vector<std::string>& arguments)
{
    QByteArray body;
    for (const std::string& argument : arguments) {
        body.append(argument.data(), static_cast<qsizetype>(argument.size()));
        body.append('\0');
    }
    return QByteArray::number(body.size()) + ':' + body;
}

std::vector<std::string> Decode(const QByteArray& body)
{
    std::vector<std::string> arguments;
    qsizetype start = 0;
    for (qsizetype end = body.indexOf('\0'); end >= 0; end = body.indexOf('\0', start)) {
        arguments.emplace_back(body.constData() + start, static_cast<std::size_t>(end - start));
        start = end + 1;
    }
    return arguments;
}

// The user at the other end of a connected local socket, and its process.
bool PeerIsUser(qintptr descriptor, uid_t user, pid_t* pid = nullptr)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != user)
        return false;
    if (pid)
        *pid = peer.pid;
    return true;
}

// A folder that only `user` may enter: a real folder (not a link to one), theirs,
// with no permission for group or others.
bool PrivateFolder(const std::string& folder, uid_t user)
{
    struct stat status { };
    return !folder.empty() && folder.front() == '/' && lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == user && (status.st_mode & 077) == 0;
}

// Runs killed with kill -9 leave their socket and lock files behind (a run that ends
// removes its own). Each window that starts removes those whose lock nobody holds.
void RemoveLeftoversOfKilledRuns(const std::string& folder, const std::string& ownLock)
{
    const std::string suffix = ".lock";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string path = entry.path().string();
        const std::string name = entry.path().filename().string();
        if (path == ownLock || name.rfind("quorvel-", 0) != 0 || name.size() <= suffix.size()
            || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            unlink(path.substr(0, path.size() - suffix.size()).c_str());
            unlink(path.c_str());
        }
        close(fd);
    }
}

} // namespace

TSingleInstance::TSingleInstance(const std::string& settingsPath, QObject* parent)
    : QObject(parent)
    , folder_(RendezvousFolder())
    , server_(new QLocalServer(this))
{
    if (!folder_.empty()) {
        const QString name = ServerName(settingsPath, getuid());
        path_ = QString::fromStdString(folder_) + u'/' + name;
        lockPath_ = path_.toStdString() + ".lock";
    }
    // Only the user may connect: the folder is theirs alone. (Qt's access options
    // would bind the socket under another name and rename it into place.)
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection())
            Accept(socket);
    });
}

TSingleInstance::~TSingleInstance()
{
    server_->close(); // removes the socket's file before the lock is given up
    if (lockFd_ >= 0) {
        // Removed while still held: a start that opened it meanwhile finds, once it
        // holds it, that it is no longer the file of that name, and tries again.
        unlink(lockPath_.c_str());
        close(lockFd_);
    }
}

QString TSingleInstance::ServerName(const std::string& settingsPath, uid_t user)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(static_cast<qulonglong>(user)));
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(QByteArrayView(settingsPath.data(), static_cast<qsizetype>(settingsPath.size())));
    return QStringLiteral("quorvel-") + QString::fromLatin1(hash.result().toHex().left(32));
}

std::string TSingleInstance::RendezvousFolder()
{
    const uid_t user = getuid();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && PrivateFolder(runtime, user))
        return runtime;
    // Never the shared temporary folder: anyone may create a name there first (a
    // folder of theirs, refused, and then two windows run on one file). The user's
    // own state folder is out of their reach.
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/')
        home = variable;
    else if (const passwd* entry = getpwuid(user); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        home = entry->pw_dir;
    if (home.empty())
        return {};
    // ~/.local and ~/.local/state as any program makes them, when missing; ours 0700.
    const std::string local = home + "/.local";
    const std::string state = local + "/state";
    const std::string folder = state + "/quorvel";
    for (const std::string& parent : {local, state})
        if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
            return {};
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return PrivateFolder(folder, user) ? folder : std::string();
}

std::string TSingleInstance::ServerPath(const std::string& settingsPath)
{
    const std::string folder = RendezvousFolder();
    return folder.empty() ? std::string() : folder + "/" + ServerName(settingsPath, getuid()).toStdString();
}

std::string TSingleInstance::FrozenText(pid_t pid)
{
    const std::string which = pid > 0 ? " (processus " + std::to_string(pid) + ")" : std::string();
    return "quorvel : L'horloge déjà ouverte" + which + " ne répond pas ; aucune autre fenêtre n'a été ouverte.\n";
}

std::string TSingleInstance::TooLongText()
{
    return "quorvel : ligne de commande trop longue pour l'horloge déjà ouverte ("
           + std::to_string(kMaxCommandLineBytes) + " octets au plus) ; elle n'a pas été transmise.\n";
}

bool TSingleInstance::TakeLock()
{
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
        fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            return false;
        }
        // The window that held it may have removed it between our open and our lock.
        struct stat held {
        }, named{};
        if (fstat(fd, &held) != 0 || stat(lockPath_.c_str(), &named) != 0 || held.st_ino != named.st_ino
            || held.st_dev != named.st_dev) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0)
        return false;
    // The holder's process id, for a later start to name a window that hangs.
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // Only the message of a later start would lack the number.
    }
    lockFd_ = fd;
    return true;
}

pid_t TSingleInstance::LockHolder() const
{
    const int fd = open(lockPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return 0;
    char digits[16] = {};
    const ssize_t n = read(fd, digits, sizeof digits - 1);
    close(fd);
    return n > 0 ? static_cast<pid_t>(std::atol(digits)) : 0;
}

TSingleInstance::TRole TSingleInstance::Claim(const std::vector<std::string>& arguments)
{
    if (path_.isEmpty()) {
        std::cerr << "quorvel : aucun dossier privé pour le rendez-vous des fenêtres (XDG_RUNTIME_DIR ou "
                     "~/.local/state/quorvel à vous seul) : une deuxième fenêtre sur le même fichier de réglages "
                     "reste possible.\n";
        return TRole::OpenWindow;
    }
    // Twice: a window that ends while we hand over gives up the lock, which is then ours.
    for (int round = 0; round < 2; ++round) {
        if (TakeLock()) {
            // A socket file that a killed run left behind is ours to replace: the lock
            // says that no window listens on it.
            QLocalServer::removeServer(path_);
            RemoveLeftoversOfKilledRuns(folder_, lockPath_);
            server_->listen(path_); // without it the window still opens, on its own
            return TRole::OpenWindow;
        }
        // The running window would refuse it, and this start would wait for nothing.
        if (Encode(arguments).size() > kMaxHeaderBytes + kMaxCommandLineBytes)
            return TRole::TooLong;
        switch (HandOver(arguments)) {
        case THandOver::Acknowledged:
            return TRole::HandedOver;
        case THandOver::Interrupted:
            return TRole::Interrupted;
        case THandOver::NoAnswer:
            break;
        }
    }
    frozenPid_ = LockHolder();
    return TRole::Frozen;
}

bool TSingleInstance::ListenOrHandOver(const std::vector<std::string>& arguments)
{
    return Claim(arguments) == TRole::OpenWindow;
}

TSingleInstance::THandOver TSingleInstance::HandOver(const std::vector<std::string>& arguments)
{
    // The exchange runs in an event loop of its own, bounded in time: a termination
    // request (QCoreApplication::quit) ends it at once, and in a test both ends may
    // live in one thread.
    QEventLoop loop;
    QLocalSocket socket;
    bool acknowledged = false;
    bool timedOut = false;
    const QByteArray message = Encode(arguments);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        if (!PeerIsUser(socket.socketDescriptor(), getuid())) {
            socket.abort();
            timedOut = true; // nobody of ours answers there
            loop.quit();
            return;
        }
        socket.write(message);
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        if (socket.readAll().contains(kAcknowledgement)) {
            acknowledged = true;
            loop.quit();
        }
    });
    // Not listening yet (a window that has just taken the lock), or gone: try again
    // until the deadline.
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&](QLocalSocket::LocalSocketError) {
        if (acknowledged || socket.state() == QLocalSocket::ConnectedState)
            return;
        QTimer::singleShot(kConnectRetryMilliseconds, &socket, [&] {
            if (socket.state() == QLocalSocket::UnconnectedState)
                socket.connectToServer(path_, QIODevice::ReadWrite);
        });
    });
    deadline.start(kHandOverMilliseconds);
    socket.connectToServer(path_, QIODevice::ReadWrite);
    if (!acknowledged && !timedOut)
        loop.exec();
    socket.abort();
    if (acknowledged)
        return THandOver::Acknowledged;
    return timedOut ? THandOver::NoAnswer : THandOver::Interrupted;
}

void TSingleInstance::Accept(QLocalSocket* socket)
{
    socket->setParent(this);
    if (!PeerIsUser(socket->socketDescriptor(), getuid())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The command line is complete when its byte count has arrived; the start that
    // sent it waits for our acknowledgement before it ends.
    auto received = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
        received->append(socket->readAll());
        const qsizetype colon = received->indexOf(':');
        if (colon < 0) {
            if (received->size() > kMaxHeaderBytes)
                socket->abort();
            return;
        }
        bool ok = false;
        const qlonglong size = received->left(colon).toLongLong(&ok);
        if (!ok || size < 0 || size > kMaxCommandLineBytes) {
            socket->abort();
            return;
        }
        if (received->size() - colon - 1 < size)
            return;
        const QByteArray body = received->mid(colon + 1, static_cast<qsizetype>(size));
        received->clear();
        socket->write(&kAcknowledgement, 1);
        socket->flush();
        socket->disconnectFromServer();
        if (onCommandLine)
            onCommandLine(Decode(body));
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}
