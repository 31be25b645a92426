#pragma once

// What the window's process makes sure of before anything else runs: standard
// descriptors that lead somewhere, a closed pipe that does not kill it, and a display
// that answers before Qt tries it. Qt, given a display it cannot open, aborts with a
// core dump and an English paragraph; the observer gets one French line and status 2.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TWindowCommandLine;

// Reopens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so that
// nothing the program opens later (the termination socket, a settings file) takes
// their number and receives what is meant for a terminal; and ignores SIGPIPE, so
// that a standard error whose reader has gone (quorvel 2>&1 | head -1) does not end
// the run, unsaved, at the next warning. First thing in main.
void PrepareStandardDescriptorsAndSignals();

// The variables that say where a window opens, as the process has them once the
// platform is chosen (PlatformChoice.h). An empty text stands for an unset variable.
struct TDisplayEnvironment {
    std::string display;        // DISPLAY: the X server
    std::string waylandDisplay; // WAYLAND_DISPLAY: the compositor's socket, a name or a path
    std::string qpaPlatform;    // QT_QPA_PLATFORM: the platforms to try, "wayland;xcb"
    std::string sessionType;    // XDG_SESSION_TYPE: "wayland" makes Qt try Wayland first
    std::string runtimeDir;     // XDG_RUNTIME_DIR: where a compositor's socket lives
    static TDisplayEnvironment OfProcess();
};

// One platform Qt will try, with what it connects to.
struct TDisplayAttempt {
    enum class TKind {
        X11,     // xcb: an X server
        Wayland, // wayland, wayland-egl...: a compositor
        Other,   // offscreen, minimal, eglfs... or a name no plugin has: Qt alone can tell
    };
    TKind kind = TKind::Other;
    std::string platform; // as named, without its ":arguments"
    std::string display;  // X11: the X display, empty when none is named; Wayland: the compositor's name
    std::string socket;   // Wayland: the socket's path, empty without a runtime folder
};

// The platforms Qt will try, in its order: -platform's (the last one on the command
// line), else QT_QPA_PLATFORM's list, else Qt's own choice (Wayland first when
// WAYLAND_DISPLAY is set or the session says wayland, then X11). Empty when nothing
// names a display or a platform at all: there is nowhere to open.
std::vector<TDisplayAttempt> DisplayAttempts(const TWindowCommandLine& commandLine,
                                             const TDisplayEnvironment& environment);

// Whether a display accepts the window, asked before Qt is: each attempt's display is
// connected to in turn, within `milliseconds` each (a server that accepts the
// connection but never answers, stopped, would hold the start for ever). The X
// connection that answered is kept until Qt holds its own (Release): an X server
// whose last client leaves starts over, and a connection made in that moment, Qt's,
// is refused.
class TDisplayCheck {
public:
    explicit TDisplayCheck(int milliseconds);
    ~TDisplayCheck();
    TDisplayCheck(const TDisplayCheck&) = delete;
    TDisplayCheck& operator=(const TDisplayCheck&) = delete;

    // True when the attempt's display accepts a connection; always true for a platform
    // only Qt can judge, and when libxcb cannot be loaded (Qt has no X11 then either).
    bool Answers(const TDisplayAttempt& attempt);
    // Closes the X connection kept, once the application holds its own.
    void Release();

private:
    int milliseconds_;
    struct TXConnection;
    std::shared_ptr<TXConnection> kept_;
};

// Why the window cannot open, in French with its line ends: one line for each
// attempt that failed, then what to do; empty when an attempt answers (the ones after
// it are not tried, as Qt does not try them). Empty attempts: no display is named.
std::string StartProblem(const std::vector<TDisplayAttempt>& attempts,
                         const std::function<bool(const TDisplayAttempt&)>& answers);

// Qt's own verdict, for what the check could not foresee (a platform without its
// plugin, a display gone between the check and Qt): until QtStarted, a fatal message
// from Qt ends the process with the French line for `platforms` (Qt's list, as
// tried) and status `status`, instead of Qt's abort. Qt's other messages pass as they
// come.
void ExitInFrenchIfQtCannotStart(const std::string& platforms, int status);
void QtStarted();
