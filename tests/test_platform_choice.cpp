// The platform the clock opens its window on, from the session's environment and
// the command line.

#include "PlatformChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PlatformCase {
    const char* row;
    TPlatformEnvironment environment; // WAYLAND_DISPLAY, DISPLAY, QT_QPA_PLATFORM
    std::vector<std::string> arguments;
    const char* forcedPlatform; // "" : Qt's own choice
    bool notKeptAbove;
};

const PlatformCase kCases[] = {
    // An X11 session (or none at all): Qt's own choice is X11 already.
    {"X11 session", {"", ":0", ""}, {}, "", false},
    {"no session", {"", "", ""}, {}, "", false},
    // A Wayland session with XWayland: keep-above needs the X server.
    {"Wayland with XWayland", {"wayland-0", ":0", ""}, {}, "xcb", false},
    {"Wayland with XWayland, other options", {"wayland-0", ":1", ""}, {"--nuit"}, "xcb", false},
    // Without XWayland the window can only open on Wayland: say so.
    {"Wayland without XWayland", {"wayland-0", "", ""}, {}, "", true},
    // The observer's choice always wins.
    {"QT_QPA_PLATFORM=wayland", {"wayland-0", ":0", "wayland"}, {}, "", true},
    {"QT_QPA_PLATFORM=wayland-egl", {"wayland-0", ":0", "wayland-egl"}, {}, "", true},
    {"QT_QPA_PLATFORM=wayland;xcb", {"wayland-0", ":0", "wayland;xcb"}, {}, "", true},
    {"QT_QPA_PLATFORM=xcb;wayland", {"wayland-0", ":0", "xcb;wayland"}, {}, "", false},
    {"QT_QPA_PLATFORM=xcb", {"wayland-0", ":0", "xcb"}, {}, "", false},
    {"QT_QPA_PLATFORM=offscreen", {"wayland-0", ":0", "offscreen"}, {}, "", false},
    {"QT_QPA_PLATFORM=wayland, no XWayland", {"wayland-0", "", "wayland"}, {}, "", true},
    {"-platform wayland", {"wayland-0", ":0", ""}, {"-platform", "wayland"}, "", true},
    {"-platform=wayland", {"wayland-0", ":0", ""}, {"-platform=wayland"}, "", true},
    {"--platform wayland", {"wayland-0", ":0", ""}, {"--platform", "wayland"}, "", true},
    {"--platform=wayland", {"wayland-0", ":0", ""}, {"--platform=wayland"}, "", true},
    {"-platform offscreen after an option", {"wayland-0", ":0", ""}, {"--nuit", "-platform", "offscreen"}, "", false},
    {"-platform xcb, no XWayland", {"wayland-0", "", ""}, {"-platform", "xcb"}, "", false},
    {"-platform wayland in an X11 session", {"", ":0", ""}, {"-platform", "wayland"}, "", true},
    // Qt takes the last -platform, and the argument over the variable.
    {"two -platform, wayland last", {"wayland-0", ":0", ""}, {"-platform", "xcb", "-platform", "wayland"}, "", true},
    {"two -platform, xcb last", {"wayland-0", ":0", ""}, {"-platform=wayland", "-platform", "xcb"}, "", false},
    {"-platform xcb over QT_QPA_PLATFORM=wayland", {"wayland-0", ":0", "wayland"}, {"-platform", "xcb"}, "", false},
    // A trailing "-platform" names nothing (Qt ignores it); other words only look alike.
    {"trailing -platform", {"wayland-0", ":0", ""}, {"-platform"}, "xcb", false},
    {"-platforms", {"wayland-0", ":0", ""}, {"-platforms", "wayland"}, "xcb", false},
    {"platform without dash", {"wayland-0", ":0", ""}, {"platform", "wayland"}, "xcb", false},
    {"---platform", {"wayland-0", ":0", ""}, {"---platform", "wayland"}, "xcb", false},
};

TEST(PlatformChoice, FollowsTheTable)
{
    for (const PlatformCase& c : kCases) {
        const TPlatformChoice choice = ChoosePlatform(c.environment, c.arguments);
        EXPECT_EQ(choice.forcedPlatform, c.forcedPlatform) << "row: " << c.row;
        EXPECT_EQ(choice.notKeptAbove, c.notKeptAbove) << "row: " << c.row;
    }
}

} // namespace
