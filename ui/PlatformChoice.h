#pragma once

// Which of Qt's platforms the clock opens its window on.
//
// The window's first promise is to stay above every other window. The Wayland
// protocol has no "keep above": a Qt window running natively on Wayland silently
// loses it. Most Wayland desktops also run an X server for older programs
// (XWayland); on Qt's X11 platform ("xcb") the clock asks that server's window
// manager for keep-above, which GNOME and KDE honour. So, in a Wayland session with
// XWayland, the clock runs on xcb, unless the observer chose a platform (the
// QT_QPA_PLATFORM variable or Qt's -platform argument), which always wins. Without
// XWayland it runs on Wayland, and says once that it cannot stay above there.

#include <string>
#include <vector>

// What the choice looks at. An empty text stands for an unset variable, as Qt reads
// them.
struct TPlatformEnvironment {
    std::string waylandDisplay; // WAYLAND_DISPLAY: the session's Wayland compositor
    std::string display;        // DISPLAY: an X server, XWayland in a Wayland session
    std::string qpaPlatform;    // QT_QPA_PLATFORM: the observer's choice of platform
};

struct TPlatformChoice {
    std::string forcedPlatform; // set as QT_QPA_PLATFORM before Qt starts; empty: Qt chooses
    bool notKeptAbove = false;  // the window opens on Wayland: tell the observer once
};

// arguments: the command line after the program's name. "-platform NAME",
// "-platform=NAME" and their "--" forms are the observer's choice.
TPlatformChoice ChoosePlatform(const TPlatformEnvironment& environment, const std::vector<std::string>& arguments);

// The one line said on the standard error when notKeptAbove (French, ends with a
// line feed).
extern const char* const kNotKeptAboveNotice;

// Reads the environment and the command line and forces the platform as
// ChoosePlatform decides; the caller says the notice once it knows the window can
// open. Call before the application object is built.
TPlatformChoice ApplyPlatformChoice(int argc, char** argv);
