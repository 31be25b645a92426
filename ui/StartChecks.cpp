#include "StartChecks.h"

#include "CommandLine.h"
#include "VisibleText.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

void PrepareStandardDescriptorsAndSignals()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number: this one, the lower ones being open.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    signal(SIGPIPE, SIG_IGN);
}

bool XDisplayAnswers(const std::string& displayName, int milliseconds)
{
    // libxcb's C entry points, declared here: the check needs no headers, and a
    // system without libxcb has no X11 platform for Qt to abort on either.
    using TConnect = void* (*)(const char*, int*);
    using THasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return true;
    const auto connectTo = reinterpret_cast<TConnect>(dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<THasError>(dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<TDisconnect>(dlsym(library, "xcb_disconnect"));
    if (!connectTo || !hasError || !disconnect)
        return true;
    // A server that accepts the connection but never answers (stopped) would hold the
    // check for ever: it runs aside, and we wait for it a bounded time. The library
    // stays loaded for a check still running when we give up.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    std::thread([=] {
        void* connection = connectTo(displayName.c_str(), nullptr);
        const bool ok = hasError(connection) == 0;
        disconnect(connection);
        answer->set_value(ok);
    }).detach();
    if (answered.wait_for(std::chrono::milliseconds(milliseconds)) != std::future_status::ready)
        return false;
    return answered.get();
}

std::string XDisplayToCheck(const TWindowCommandLine& commandLine)
{
    const auto value = [](const char* name) {
        const char* text = std::getenv(name);
        return std::string(text ? text : "");
    };
    if (commandLine.platformGiven || commandLine.displayGiven)
        return {};
    const std::string platform = value("QT_QPA_PLATFORM");
    // Qt's own choice without QT_QPA_PLATFORM is Wayland in a Wayland session.
    const bool x11 = platform.empty() ? value("WAYLAND_DISPLAY").empty() : platform.rfind("xcb", 0) == 0;
    return x11 ? value("DISPLAY") : std::string();
}

std::string DisplayNotAnsweringText(const std::string& displayName)
{
    return "quorvel : l'affichage graphique « " + VisibleText(displayName, kQuotedCharacters)
           + " » ne répond pas (aucun serveur X ne l'accepte).\n"
             "Lancez l'horloge depuis le bureau ; dans un terminal, quorvel-tick donne les mêmes textes.\n";
}
