#include "StartChecks.h"

#include "CommandLine.h"
#include "VisibleText.h"

#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char* kProgramName = "quorvel";

// Qt's X11 platform, and what it falls back on when nothing chose one (Debian's Qt
// is built with xcb as its default).
constexpr const char* kX11Platform = "xcb";
// libwayland's compositor when WAYLAND_DISPLAY is unset.
constexpr const char* kDefaultWaylandDisplay = "wayland-0";

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "wayland;xcb" -> {"wayland", "xcb"}; each entry's ":arguments" are left out, and
// the names are lower-cased, as Qt reads them.
std::vector<std::string> PlatformNames(const std::string& list)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        std::string name = list.substr(start, std::min(list.find(':', start), end) - start);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!name.empty())
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

std::string Quote(const std::string& text)
{
    return "« " + VisibleText(text, kQuotedCharacters) + " »";
}

std::string NoDisplayText()
{
    return std::string(kProgramName)
           + " : aucun affichage graphique trouvé (ni DISPLAY ni WAYLAND_DISPLAY n'est défini).\n";
}

std::string FailedAttemptLine(const TDisplayAttempt& attempt)
{
    const std::string start = std::string(kProgramName) + " : ";
    switch (attempt.kind) {
    case TDisplayAttempt::TKind::X11:
        if (attempt.display.empty())
            return start + "la plateforme " + Quote(attempt.platform)
                   + " demande un serveur X, et ni -display ni DISPLAY n'en nomme un.\n";
        return start + "l'affichage graphique " + Quote(attempt.display)
               + " ne répond pas (aucun serveur X ne l'accepte).\n";
    case TDisplayAttempt::TKind::Wayland:
        return start + "l'affichage Wayland " + Quote(attempt.display)
               + " ne répond pas (aucun compositeur ne l'accepte).\n";
    case TDisplayAttempt::TKind::Other:
        break;
    }
    return start + "la plateforme graphique " + Quote(attempt.platform) + " ne peut pas démarrer.\n";
}

std::string StartAdviceLine()
{
    return "Lancez l'horloge depuis le bureau ; dans un terminal, quorvel-tick donne les mêmes textes.\n";
}

// A compositor listens on a Unix socket: connecting says whether one is there. The
// socket is non-blocking, so that a compositor too busy to accept (its queue full)
// counts as there, without holding the start.
bool CompositorListens(const std::string& socketPath)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return false;
    socketPath.copy(address.sun_path, socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return true; // nothing to judge by: Qt will say
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const bool listens = connected == 0 || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return listens;
}

// libxcb's C entry points, declared here: the check needs no headers, and a system
// without libxcb has no X11 platform for Qt to abort on either. The library stays
// loaded: a check still running when the start gives up on it uses it.
struct TXcb {
    using TConnect = void* (*)(const char*, int*);
    using THasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    TConnect connect = nullptr;
    THasError hasError = nullptr;
    TDisconnect disconnect = nullptr;

    static const TXcb* Loaded()
    {
        static const TXcb xcb = [] {
            TXcb loaded;
            if (void* library = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL)) {
                loaded.connect = reinterpret_cast<TConnect>(dlsym(library, "xcb_connect"));
                loaded.hasError = reinterpret_cast<THasError>(dlsym(library, "xcb_connection_has_error"));
                loaded.disconnect = reinterpret_cast<TDisconnect>(dlsym(library, "xcb_disconnect"));
            }
            return loaded;
        }();
        return xcb.connect && xcb.hasError && xcb.disconnect ? &xcb : nullptr;
    }
};

// Qt's fatal message while the application is being built: the French line instead.
std::string qtFailureText;
int qtFailureStatus = 1;
QtMessageHandler qtHandlerBefore = nullptr;

void OnQtMessageAtStart(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(qtFailureText.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(qtFailureStatus);
    }
    if (qtHandlerBefore)
        qtHandlerBefore(type, context, message);
}

} // namespace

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

TDisplayEnvironment TDisplayEnvironment::OfProcess()
{
    return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("QT_QPA_PLATFORM"), Variable("XDG_SESSION_TYPE"),
            Variable("XDG_RUNTIME_DIR")};
}

std::vector<TDisplayAttempt> DisplayAttempts(const TWindowCommandLine& commandLine,
                                             const TDisplayEnvironment& environment)
{
    std::vector<std::string> platforms;
    if (commandLine.platform)
        platforms = PlatformNames(*commandLine.platform);
    else if (!environment.qpaPlatform.empty())
        platforms = PlatformNames(environment.qpaPlatform);
    else if (environment.display.empty() && environment.waylandDisplay.empty() && !commandLine.display)
        return {}; // nothing names a display: nowhere to open
    else if (!environment.waylandDisplay.empty() || environment.sessionType == "wayland")
        platforms = {"wayland", kX11Platform};
    else
        platforms = {kX11Platform};

    std::vector<TDisplayAttempt> attempts;
    for (const std::string& platform : platforms) {
        TDisplayAttempt attempt;
        attempt.platform = platform;
        if (platform == kX11Platform) {
            attempt.kind = TDisplayAttempt::TKind::X11;
            attempt.display = commandLine.display ? *commandLine.display : environment.display;
        } else if (platform.starts_with("wayland")) {
            attempt.kind = TDisplayAttempt::TKind::Wayland;
            attempt.display = environment.waylandDisplay.empty() ? kDefaultWaylandDisplay : environment.waylandDisplay;
            // A name lives in the runtime folder; a path stands for itself.
            if (attempt.display.starts_with('/'))
                attempt.socket = attempt.display;
            else if (!environment.runtimeDir.empty())
                attempt.socket = environment.runtimeDir + "/" + attempt.display;
        }
        attempts.push_back(attempt);
    }
    return attempts;
}

std::string StartProblem(const std::vector<TDisplayAttempt>& attempts,
                         const std::function<bool(const TDisplayAttempt&)>& answers)
{
    if (attempts.empty())
        return NoDisplayText() + StartAdviceLine();
    std::string lines;
    for (const TDisplayAttempt& attempt : attempts) {
        if (answers(attempt))
            return {};
        lines += FailedAttemptLine(attempt);
    }
    return lines + StartAdviceLine();
}

// The connection the check made, handed from the thread that made it: kept when the
// check still waits for it, closed by that thread when the check gave up.
struct TDisplayCheck::TXConnection {
    std::mutex mutex;
    std::condition_variable made;
    bool done = false;
    bool abandoned = false;
    void* connection = nullptr;
};

TDisplayCheck::TDisplayCheck(int milliseconds)
    : milliseconds_(milliseconds)
{ }

TDisplayCheck::~TDisplayCheck()
{
    Release();
}

bool TDisplayCheck::Answers(const TDisplayAttempt& attempt)
{
    switch (attempt.kind) {
    case TDisplayAttempt::TKind::Other:
        return true;
    case TDisplayAttempt::TKind::Wayland:
        // A socket is there or not at once: no wait to bound.
        return CompositorListens(attempt.socket);
    case TDisplayAttempt::TKind::X11:
        break;
    }
    if (attempt.display.empty())
        return false;
    const TXcb* xcb = TXcb::Loaded();
    if (xcb == nullptr)
        return true;
    Release();
    auto check = std::make_shared<TXConnection>();
    std::thread([check, xcb, display = attempt.display] {
        void* connection = xcb->connect(display.c_str(), nullptr);
        const std::lock_guard lock(check->mutex);
        if (check->abandoned || xcb->hasError(connection) != 0) {
            xcb->disconnect(connection);
            connection = nullptr;
        }
        check->connection = connection;
        check->done = true;
        check->made.notify_all();
    }).detach();
    std::unique_lock lock(check->mutex);
    if (!check->made.wait_for(lock, std::chrono::milliseconds(milliseconds_), [&check] { return check->done; })) {
        check->abandoned = true;
        return false;
    }
    if (check->connection == nullptr)
        return false;
    kept_ = check;
    return true;
}

void TDisplayCheck::Release()
{
    if (!kept_)
        return;
    TXcb::Loaded()->disconnect(kept_->connection);
    kept_.reset();
}

void ExitInFrenchIfQtCannotStart(const std::string& platforms, int status)
{
    qtFailureText = std::string(kProgramName) + " : la plateforme graphique " + Quote(platforms)
                    + " n'a pas pu démarrer.\n" + StartAdviceLine();
    qtFailureStatus = status;
    qtHandlerBefore = qInstallMessageHandler(OnQtMessageAtStart);
}

void QtStarted()
{
    qInstallMessageHandler(qtHandlerBefore);
    qtHandlerBefore = nullptr;
}
