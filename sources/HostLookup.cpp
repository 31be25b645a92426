/*
 * Turns a host name into socket addresses without letting the resolver hold the caller:
 * getaddrinfo runs on a detached thread that shares one mutex-guarded block with whoever asked. A
 * blocking caller sleeps on the block's condition variable until the answer or its time limit
 * comes; an object gets the answer as a call queued to its own event loop. The block's owner is
 * read and cleared under the mutex, so cancelling or destroying the object cuts the answer off.
 */
#include "HostLookup.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

// What a lookup's thread and the ones waiting for it share. The thread holds it to
// its end, whoever else has gone.
struct THostLookup::TShared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    QList<QHostAddress> addresses;
    // The window's lookup waiting for the answer, until it abandons it.
    THostLookup* owner = nullptr;
};

namespace {

QList<QHostAddress> Resolve(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    QList<QHostAddress> addresses;
    // A failed lookup and a name without addresses both give an empty list. `found` is freed only
    // after success, when getaddrinfo has filled it.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const QHostAddress address(a->ai_addr);
        if (!address.isNull() && !addresses.contains(address))
            addresses.append(address);
    }
    freeaddrinfo(found);
    return addresses;
}

} // namespace

std::shared_ptr<THostLookup::TShared> THostLookup::Begin(const QString& host, THostLookup* owner)
{
    auto shared = std::make_shared<THostLookup::TShared>();
    shared->owner = owner;
    // The block and the name are captured by value: the caller may return, and its object die,
    // while the thread runs.
    std::thread([shared, name = host.toStdString()] {
        QList<QHostAddress> addresses = Resolve(name);
        const std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->addresses = addresses;
        shared->done.notify_all();
        // Posted while the owner is known alive: its destructor takes the same lock
        // before it goes, and a posted call dies with its object.
        if (shared->owner != nullptr) {
            THostLookup* owner = shared->owner;
            QMetaObject::invokeMethod(
                owner,
                [owner, shared, addresses] {
                    // Cancel or a new Start may come after the call was queued: the answer then
                    // belongs to a block that is no longer running_, and is dropped. running_ is
                    // cleared before the signal so that a handler of Found can Start again.
                    if (owner->running_ == shared) {
                        owner->running_.reset();
                        emit owner->Found(addresses);
                    }
                },
                Qt::QueuedConnection);
        }
    }).detach();
    return shared;
}

std::optional<QList<QHostAddress>> AddressesWithoutLookup(const QString& host)
{
    if (host == QStringLiteral("localhost"))
        return QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    const QHostAddress address(host);
    if (!address.isNull())
        return QList<QHostAddress>{address};
    return std::nullopt;
}

std::optional<QList<QHostAddress>> LookUpHost(const QString& host, int timeoutMs)
{
    if (auto known = AddressesWithoutLookup(host))
        return known;
    const std::shared_ptr<THostLookup::TShared> shared = THostLookup::Begin(host, nullptr);
    std::unique_lock lock(shared->mutex);
    // The predicate covers an answer that came before the wait began, when the notification would
    // have been missed.
    if (!shared->done.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                               [&] { return shared->finished; }))
        return std::nullopt;
    return shared->addresses;
}

THostLookup::THostLookup(QObject* parent)
    : QObject(parent)
{ }

THostLookup::~THostLookup()
{
    Cancel();
}

void THostLookup::Start(const QString& host)
{
    if (running_ != nullptr && host == host_)
        return;
    Cancel();
    host_ = host;
    running_ = Begin(host, this);
}

void THostLookup::Cancel()
{
    if (running_ == nullptr)
        return;
    const std::lock_guard lock(running_->mutex);
    running_->owner = nullptr;
    running_.reset();
}
