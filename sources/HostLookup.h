#pragma once

// The name of the observer's gpsd or INDI server, resolved on a thread of its own.
// getaddrinfo blocks for as long as the resolver takes (a name server that does not
// answer holds it 5 s per try, a broken NSS module for ever), and Qt's own lookup
// both blocks a waiting socket past its time limit and makes the program wait for
// the lookup at its end. Here the window is never blocked, the tool waits at most its
// time, and neither ever joins a lookup still running: the thread is left to finish
// alone, and its answer goes to nobody.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// A name, or an address written as one, in the addresses a socket connects to:
// immediately for an address or "localhost" (the loopback without a lookup: the
// window then starts no thread at all), else nothing (a lookup is needed).
std::optional<QList<QHostAddress>> AddressesWithoutLookup(const QString& host);

// The addresses of `host`, waiting at most `timeoutMs`: empty when the name does
// not resolve, nothing when the resolver has not answered in time.
std::optional<QList<QHostAddress>> LookUpHost(const QString& host, int timeoutMs);

// The window's lookup: Start, then Found comes later from the event loop.
class THostLookup : public QObject {
    Q_OBJECT
public:
    explicit THostLookup(QObject* parent = nullptr);
    // A lookup still running is abandoned: its thread ends alone.
    ~THostLookup() override;

    // Looks `host` up; a lookup of the same name still running goes on (a resolver
    // that hangs holds one thread, never one per retry), one of another name is
    // abandoned.
    void Start(const QString& host);
    // Abandons the lookup running, if any: Found will not come for it.
    void Cancel();
    bool Running() const { return running_ != nullptr; }

    struct TShared;

signals:
    // The addresses of the name asked; empty when it does not resolve.
    void Found(const QList<QHostAddress>& addresses);

private:
    // Starts a lookup's thread, detached: nothing ever waits for it to end. Its
    // answer goes to `owner` while the owner still wants it.
    static std::shared_ptr<TShared> Begin(const QString& host, THostLookup* owner);
    friend std::optional<QList<QHostAddress>> LookUpHost(const QString& host, int timeoutMs);

    std::shared_ptr<TShared> running_;
    QString host_;
};
