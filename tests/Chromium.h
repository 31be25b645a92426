#pragma once

// Debian's chromium, headless, driven through the DevTools protocol over the pipe it
// opens with --remote-debugging-pipe: it reads commands on its descriptor 3 and
// writes answers and events on its descriptor 4, each a JSON text ended by a NUL
// byte. No port, no WebSocket, nothing to install beside the browser. (With an open
// event stream in the page, --virtual-time-budget would never return: the tests
// drive the page in real time instead.)
//
// One page (a target, attached in "flat" mode): Navigate, Evaluate a script
// expression for its value, Screenshot.

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

class TChromium {
public:
    // A phone held upright: 412 x 915 CSS pixels, one device pixel each (the pixels
    // of the screenshot are the page's own).
    static constexpr int kWidth = 412;
    static constexpr int kHeight = 915;

    TChromium()
    {
        program_ = QStandardPaths::findExecutable(QStringLiteral("chromium")).toStdString();
        if (program_.empty() || !profile_.isValid())
            return;
        int commands[2], answers[2];
        if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
        posix_spawn_file_actions_adddup2(&actions, answers[1], 4);
        const std::vector<std::string> arguments = {
            program_,
            "--headless",
            // As root the sandbox cannot start (CI runs as root); the page is our own.
            "--no-sandbox",
            "--remote-debugging-pipe",
            "--user-data-dir=" + profile_.path().toStdString(),
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-gpu",
            "--disable-extensions",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--mute-audio",
            "--force-device-scale-factor=1",
            "--window-size=" + std::to_string(kWidth) + "," + std::to_string(kHeight),
            "about:blank",
        };
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, program_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(commands[0]);
        ::close(answers[1]);
        write_ = commands[1];
        read_ = answers[0];
        if (spawned != 0) {
            pid_ = -1;
            return;
        }
        const QJsonObject target = Call("Target.createTarget", {{"url", "about:blank"}});
        const QJsonObject attached =
            Call("Target.attachToTarget", {{"targetId", target.value("targetId")}, {"flatten", true}});
        session_ = attached.value("sessionId").toString();
        Call("Page.enable", {}, session_);
        Call("Emulation.setDeviceMetricsOverride",
             {{"width", kWidth}, {"height", kHeight}, {"deviceScaleFactor", 1}, {"mobile", true}}, session_);
    }

    ~TChromium()
    {
        if (write_ >= 0)
            ::close(write_);
        if (read_ >= 0)
            ::close(read_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    TChromium(const TChromium&) = delete;
    TChromium& operator=(const TChromium&) = delete;

    bool Installed() const { return !program_.empty(); }
    bool Ready() const { return !session_.isEmpty(); }

    // Sends a command and waits (at most `seconds`) for its answer's result; throws
    // with the protocol's error or on silence.
    QJsonObject Call(const QString& method, const QJsonObject& parameters, const QString& session = {},
                     int seconds = 20)
    {
        QJsonObject message{{"id", ++lastId_}, {"method", method}, {"params", parameters}};
        if (!session.isEmpty())
            message.insert("sessionId", session);
        QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
        bytes.append('\0');
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(write_, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent));
            if (n <= 0)
                throw std::runtime_error("chromium's pipe is closed");
            sent += n;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (true) {
            const QJsonObject answer = NextMessage(deadline);
            if (answer.value("id").toInt() != lastId_)
                continue; // an event, or an answer to an earlier call
            if (answer.contains("error"))
                throw std::runtime_error(method.toStdString() + ": "
                                         + QJsonDocument(answer.value("error").toObject()).toJson().toStdString());
            return answer.value("result").toObject();
        }
    }

    void Navigate(const QString& url)
    {
        Call("Page.navigate", {{"url", url}}, session_);
        WaitFor("document.readyState === 'complete'", 10000);
    }

    // The value of a script expression in the page (JSON-able values).
    QJsonValue Evaluate(const QString& expression)
    {
        const QJsonObject result =
            Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}},
                 session_);
        if (result.contains("exceptionDetails"))
            throw std::runtime_error(
                "script failed: " + expression.toStdString() + ": "
                + QJsonDocument(result.value("exceptionDetails").toObject()).toJson().toStdString());
        return result.value("result").toObject().value("value");
    }

    // True once `expression` is true, false after `milliseconds`.
    bool WaitFor(const QString& expression, int milliseconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Evaluate("!!(" + expression + ")").toBool())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // The whole page as it is painted now, also what lies below the screen, at one
    // device pixel per CSS pixel.
    QImage Screenshot()
    {
        const int height = Evaluate("document.documentElement.scrollHeight").toInt();
        const QJsonObject clip{
            {"x", 0}, {"y", 0}, {"width", kWidth}, {"height", std::max(height, kHeight)}, {"scale", 1}};
        const QJsonObject shot = Call("Page.captureScreenshot",
                                      {{"format", "png"}, {"captureBeyondViewport", true}, {"clip", clip}}, session_);
        return QImage::fromData(QByteArray::fromBase64(shot.value("data").toString().toLatin1()), "PNG");
    }

    // Scripts in the page off (a browser without them) or on; for the next load.
    void AllowScripts(bool allowed) { Call("Emulation.setScriptExecutionDisabled", {{"value", !allowed}}, session_); }

private:
    QJsonObject NextMessage(std::chrono::steady_clock::time_point deadline)
    {
        while (true) {
            const qsizetype end = pending_.indexOf('\0');
            if (end >= 0) {
                const QByteArray text = pending_.left(end);
                pending_.remove(0, end + 1);
                return QJsonDocument::fromJson(text).object();
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                throw std::runtime_error("chromium did not answer in time");
            pollfd ready{read_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(read_, buffer, sizeof buffer);
            if (n <= 0)
                throw std::runtime_error("chromium closed its pipe");
            pending_.append(buffer, n);
        }
    }

    std::string program_;
    QTemporaryDir profile_;
    pid_t pid_ = -1;
    int write_ = -1;
    int read_ = -1;
    int lastId_ = 0;
    QString session_;
    QByteArray pending_;
};
