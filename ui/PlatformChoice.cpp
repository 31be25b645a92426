#include "PlatformChoice.h"

#include <QByteArray>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace {

// Qt's X11 platform, where the window manager honours keep-above.
constexpr const char* kX11Platform = "xcb";

// Qt's Wayland platforms are "wayland" and "wayland-egl"; QT_QPA_PLATFORM may also
// hold a list tried in order ("wayland;xcb"), whose first entry is the one used when
// the session has it.
bool IsWaylandPlatform(std::string_view name)
{
    return name.starts_with("wayland");
}

// The platform named on the command line, the last one when there are several (Qt
// takes the last). Qt reads "-platform NAME" and "--platform NAME"; the "=" forms are
// taken as a choice too, so that the clock never overrides a platform the observer
// wrote.
std::optional<std::string> PlatformArgument(const std::vector<std::string>& arguments)
{
    std::optional<std::string> chosen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        if (argument.starts_with("--"))
            argument.remove_prefix(1);
        if (argument == "-platform") {
            if (i + 1 < arguments.size()) // a trailing "-platform" names nothing; Qt ignores it
                chosen = arguments[++i];
        } else if (argument.starts_with("-platform=")) {
            chosen = std::string(argument.substr(std::string_view("-platform=").size()));
        }
    }
    return chosen;
}

} // namespace

const char* const kNotKeptAboveNotice =
    "quorvel : la fen\xC3\xAAtre s'ouvre sous Wayland, qui ne permet pas de la garder au-dessus "
    "des autres fen\xC3\xAAtres.\n";

TPlatformChoice ChoosePlatform(const TPlatformEnvironment& environment, const std::vector<std::string>& arguments)
{
    TPlatformChoice choice;
    std::optional<std::string> chosen = PlatformArgument(arguments);
    if (!chosen && !environment.qpaPlatform.empty())
        chosen = environment.qpaPlatform;
    if (chosen) {
        choice.notKeptAbove = IsWaylandPlatform(*chosen);
        return choice;
    }
    if (environment.waylandDisplay.empty())
        return choice; // an X11 session, or none: Qt's own choice is X11
    if (!environment.display.empty())
        choice.forcedPlatform = kX11Platform;
    else
        choice.notKeptAbove = true;
    return choice;
}

TPlatformChoice ApplyPlatformChoice(int argc, char** argv)
{
    const auto variable = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    const TPlatformEnvironment environment{variable("WAYLAND_DISPLAY"), variable("DISPLAY"),
                                           variable("QT_QPA_PLATFORM")};
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const TPlatformChoice choice = ChoosePlatform(environment, arguments);
    if (!choice.forcedPlatform.empty())
        qputenv("QT_QPA_PLATFORM", QByteArray(choice.forcedPlatform.c_str()));
    return choice;
}
