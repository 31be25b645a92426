#pragma once

// One running window per settings file and user. Two windows on one file would each
// write their own choices over the other's. The first start listens on a local socket
// named after the settings file and the user; a later start finds it, hands its
// command line over and ends, and the running window comes to the front.
//
// The socket lives in Linux's abstract namespace: it has no file, so a run that is
// killed leaves nothing behind that could stop the next start. Only a peer of the
// same user is listened to or handed to.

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

    // The socket's name for a settings file and a user: a hash of both, so that a
    // copy of the program in another folder (another settings file) runs on its own.
    static QString ServerName(const std::string& settingsPath, uid_t user);

    // True when this start is to open the window: it now listens for later starts,
    // or it could neither listen nor reach a running window (the clock then opens on
    // its own rather than not at all). False when `arguments` went to the running
    // window: this start ends.
    bool ListenOrHandOver(const std::vector<std::string>& arguments);

    // Called with each command line a later start hands over.
    std::function<void(const std::vector<std::string>&)> onCommandLine;

private:
    bool HandOver(const std::vector<std::string>& arguments);
    void Accept(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_;
};
