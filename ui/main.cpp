// quorvel: the sidereal clock window.

#include "PlatformChoice.h"
#include "Unit1.h"
#include "WindowOptions.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A termination request (the desktop session ending, a shutdown, Ctrl+C in a
// terminal) ends the run through Qt's event loop, so that the choices are saved as
// on a normal close. The signal handler only writes a byte to a socket.
int terminationSocket[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(terminationSocket[0], &byte, 1);
}

void QuitOnTerminationSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, terminationSocket) != 0)
        return;
    auto* notifier = new QSocketNotifier(terminationSocket[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(terminationSocket[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    // Before Qt picks its platform: in a Wayland session the window can only be kept
    // above through XWayland.
    ApplyPlatformChoice(argc, argv);
    QApplication app(argc, argv);
    // The clock runs all night, often on battery. A blinking caret in the focused
    // choice would wake it twice a second, each time repainting that choice's group
    // box: the caret stays, steady.
    QApplication::setCursorFlashTime(0);
    QuitOnTerminationSignals(app);

    TForm1 form;
    ApplyCommandLine(form, QCoreApplication::arguments());
    // The end of the desktop session, or any other way the event loop ends, saves the
    // choices too (once: a normal close has already saved them).
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&form] { form.SaveSettingsOnce(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] { form.SaveSettingsOnce(); });
    form.show();
    return app.exec();
}
