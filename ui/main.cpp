// quorvel: the sidereal clock window.
//
// The order at start: the program's own options (answered before anything needs a
// display, so that --help works in a terminal), then the choice of platform, then
// the check that the display Qt will open answers, then Qt; then one window per
// settings file.

#include "CommandLine.h"
#include "ExitSave.h"
#include "PlatformChoice.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "StartChecks.h"
#include "Unit1.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 2;
constexpr int kRunningCopyFrozen = 3;
constexpr int kDisplayAnswerMilliseconds = 5000;

// A termination request (the desktop session ending, a shutdown, Ctrl+C in a
// terminal) ends the run through Qt's event loop, so that the choices are saved as
// on a normal close. The signal handler only writes a byte to a socket that the
// event loop watches.
int terminationSocket[2] = {-1, -1}; // [0] written by the handler, [1] read by the loop

void OnTerminationSignal(int)
{
    // Never blocks: while the event loop is busy (a long settings file being read),
    // a storm of signals fills the socket, and a full socket already says "quit".
    const int savedErrno = errno; // the interrupted code may be about to read errno
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationSocket[0], &byte, 1);
    errno = savedErrno;
}

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Installed before Qt is built, so that a request that comes while the window is
// still being made waits in the socket instead of ending the run unsaved.
void CatchTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationSocket) != 0)
        return;
    if (!SetNonBlocking(terminationSocket[0]) || !SetNonBlocking(terminationSocket[1])) {
        ::close(terminationSocket[0]);
        ::close(terminationSocket[1]);
        terminationSocket[0] = terminationSocket[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

// Once the event loop runs, the first byte ends it.
void QuitOnTerminationSignals(QApplication& app)
{
    if (terminationSocket[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(terminationSocket[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char bytes[256];
        while (::read(terminationSocket[1], bytes, sizeof bytes) > 0) { }
        // exit(), never quit(): Qt's quit() first closes the windows, and the clock's
        // close would tell a failed save in a box that nobody answers at a logout or
        // a shutdown. The loop ends as it is; the save on aboutToQuit then says a
        // failure on the standard error only. exit() also ends the wait for a running
        // window, which runs a loop of its own.
        QCoreApplication::exit(0);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    PrepareStandardDescriptorsAndSignals();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TWindowCommandLine commandLine = ReadWindowCommandLine(arguments);
    switch (commandLine.request) {
    case TWindowCommandLine::TRequest::Answer:
        return WriteAnswer("quorvel", WindowAnswerText(commandLine.question));
    case TWindowCommandLine::TRequest::UsageError:
        std::cerr << WindowUsageErrorText(commandLine.problem);
        return kUsageError;
    case TWindowCommandLine::TRequest::OpenWindow:
        break;
    }

    // Before Qt picks its platform: in a Wayland session the window can only be kept
    // above through XWayland. Whatever it settles (QT_QPA_PLATFORM) counts for the
    // display check below.
    const TPlatformChoice platformChoice = ApplyPlatformChoice(argc, argv);

    // The platforms Qt will try and the displays they open, checked before Qt tries
    // them: Qt aborts on a display it cannot open.
    const std::vector<TDisplayAttempt> attempts = DisplayAttempts(commandLine, TDisplayEnvironment::OfProcess());
    TDisplayCheck displayCheck(kDisplayAnswerMilliseconds);
    if (const std::string problem =
            StartProblem(attempts, [&displayCheck](const TDisplayAttempt& a) { return displayCheck.Answers(a); });
        !problem.empty()) {
        std::cerr << problem;
        return kNoDisplay;
    }
    if (platformChoice.notKeptAbove)
        std::cerr << kNotKeptAboveNotice;

    CatchTerminationSignals();
    std::string platforms;
    for (const TDisplayAttempt& attempt : attempts)
        platforms += (platforms.empty() ? "" : ";") + attempt.platform;
    ExitInFrenchIfQtCannotStart(platforms, kNoDisplay);
    QApplication app(argc, argv);
    QtStarted();
    displayCheck.Release(); // Qt holds its own connection now
    // The clock runs all night, often on battery. A blinking caret in the focused
    // choice would wake it twice a second, each time repainting that choice's group
    // box: the caret stays, steady.
    QApplication::setCursorFlashTime(0);

    // Before the wait for a running window: a termination request ends that wait.
    QuitOnTerminationSignals(app);
    TSingleInstance instance(SettingsPath());
    const TSingleInstance::TRole role = instance.Claim(arguments);
    switch (role) {
    case TSingleInstance::TRole::HandedOver: // the running window comes to the front
    case TSingleInstance::TRole::Interrupted:
        return 0;
    case TSingleInstance::TRole::Frozen:
        std::cerr << TSingleInstance::FrozenText(instance.FrozenPid());
        return kRunningCopyFrozen;
    case TSingleInstance::TRole::TooLong:
        std::cerr << TSingleInstance::TooLongText();
        return kUsageError;
    case TSingleInstance::TRole::OpenWindow:
        break;
    }
    SavePendingChoicesAtExit();

    // gpsd and INDI are asked where the command line says, from the window's first
    // moment.
    TWindowSources sources;
    sources.gpsd = GpsdOfCommandLine(commandLine);
    sources.indi = IndiOfCommandLine(commandLine);
    TForm1::SetSourcesOfNextForms(std::move(sources));
    TForm1 form;
    ApplyWindowOptions(form, commandLine);
    instance.onCommandLine = [&form](const std::vector<std::string>& handedOver) {
        ActOnHandedOverCommandLine(form, handedOver);
    };
    // The end of the desktop session, or any other way the event loop ends, saves the
    // choices too (once: a normal close has already saved them).
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form] { form.SaveSettingsOnce(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.SaveSettingsOnce(); });
    form.show();
    return app.exec();
}
