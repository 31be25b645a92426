#pragma once

// One running window per settings file and user. Two windows on one file would each
// write their own choices over the other's. The first start holds a lock and listens
// on a local socket, both named after the settings file, in a folder that only the
// user can reach ($XDG_RUNTIME_DIR, else ~/.local/state/quorvel, never the shared
// temporary folder): no other user can take the name first, nor stand in the way of
// a start. A later start finds the lock held, hands its command line over, waits for
// the running window to acknowledge it, and ends; the running window comes to the
// front. The kernel drops the lock of a run that dies, kill -9 included, so nothing
// left behind stops the next start.

#include <QObject>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

class TSingleInstance : public QObject {
public:
    explicit TSingleInstance(const std::string& settingsPath, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // The socket's name for a settings file and a user: a hash of both, so that a
    // copy of the program in another folder (another settings file) runs on its own.
    static QString ServerName(const std::string& settingsPath, uid_t user);

    // The folder of the rendezvous: $XDG_RUNTIME_DIR when it is a folder of the user's
    // own that nobody else may enter, else "~/.local/state/quorvel" in the user's home
    // ($HOME, else the password database's), made with mode 0700 when missing. Empty
    // when neither can be trusted (the second is someone else's, or open to others).
    static std::string RendezvousFolder();

    // The socket's full path for this user; empty without a rendezvous folder.
    static std::string ServerPath(const std::string& settingsPath);

    enum class TRole {
        OpenWindow,  // this start opens the window (it listens now, or there is no rendezvous)
        HandedOver,  // the running window took the command line: this start ends
        Frozen,      // a window runs but did not acknowledge in time: this start ends
        Interrupted, // a termination request came while waiting for the running window
        TooLong      // a window runs, and the command line is longer than it takes: this start ends
    };

    // Decides this start's role; `arguments` go to the running window when there is
    // one. Waits at most about two seconds, running the event loop meanwhile, so that
    // a termination request ends the wait at once.
    TRole Claim(const std::vector<std::string>& arguments);

    // True when this start is to open the window (Claim's OpenWindow).
    bool ListenOrHandOver(const std::vector<std::string>& arguments);

    // The process id of the running window that did not answer (Frozen); 0 when
    // unknown.
    pid_t FrozenPid() const { return frozenPid_; }

    // What a start that found a frozen window says on the standard error, with its
    // line end.
    static std::string FrozenText(pid_t pid);
    // What a start whose command line is too long to hand over says (TooLong).
    static std::string TooLongText();

    // Called with each command line a later start hands over.
    std::function<void(const std::vector<std::string>&)> onCommandLine;

private:
    enum class THandOver { Acknowledged, NoAnswer, Interrupted };
    THandOver HandOver(const std::vector<std::string>& arguments);
    void Accept(QLocalSocket* socket);
    bool TakeLock();
    pid_t LockHolder() const;

    std::string folder_;
    QString path_;
    std::string lockPath_;
    int lockFd_ = -1;
    pid_t frozenPid_ = 0;
    QLocalServer* server_;
};
