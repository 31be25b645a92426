// footprint_first_texts: how long after its start a program's window first shows
// text in a given area, seen from outside as the X server holds the pixels.
//
// usage: footprint_first_texts PID START_NS X Y WIDTH HEIGHT
//   PID       the program, already started; its window is found by _NET_WM_PID
//   START_NS  CLOCK_REALTIME in nanoseconds, taken just before the program started
//   X Y WIDTH HEIGHT  the area to watch, in the window's own coordinates; a width or
//             height of 0 means the whole window
// Prints the milliseconds from START_NS to the first poll that found the area no
// longer of one colour, or fails after 10 s.
//
// The area is read back from the server every kPollMilliseconds, so the figure is
// late by at most that period plus one round trip to the server. Before the program
// paints, the area holds the screen's black root (Xvfb -br) or the window's plain
// background: one colour either way, so only drawn text ends the wait.

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace {

constexpr int kPollMilliseconds = 5;
constexpr std::int64_t kGiveUpNanoseconds = 10'000'000'000;

struct TArea {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

// xcb replies are malloc'ed; this frees them whichever way a function returns.
template <class Reply>
using TReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
TReply<Reply> Owned(Reply* reply)
{
    return TReply<Reply>(reply, &std::free);
}

std::int64_t RealtimeNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

xcb_atom_t Atom(xcb_connection_t* connection, std::string_view name)
{
    const auto reply = Owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A window listed a moment ago may be gone: its error is dropped, not queued.
std::optional<std::uint32_t> CardinalProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    xcb_generic_error_t* error = nullptr;
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_CARDINAL, 0, 1), &error));
    std::free(error);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// The program's top-level window once the window manager lists it (it maps the
// window only then: before, nothing of it can be on screen).
std::optional<xcb_window_t> WindowOfProcess(xcb_connection_t* connection, xcb_window_t root, std::uint32_t pid)
{
    static const xcb_atom_t clientList = Atom(connection, "_NET_CLIENT_LIST");
    static const xcb_atom_t wmPid = Atom(connection, "_NET_WM_PID");
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, 1024), nullptr));
    if (!reply)
        return std::nullopt;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (CardinalProperty(connection, windows[i], wmPid) == pid)
            return windows[i];
    }
    return std::nullopt;
}

TArea WholeWindowIfEmpty(xcb_connection_t* connection, xcb_window_t window, TArea area)
{
    if (area.width != 0 && area.height != 0)
        return area;
    const auto geometry = Owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (geometry)
        area = TArea{0, 0, geometry->width, geometry->height};
    return area;
}

// True once the area holds more than one colour. A window not yet viewable answers
// with an error, which counts as nothing shown.
bool ShowsText(xcb_connection_t* connection, xcb_window_t window, TArea area)
{
    area = WholeWindowIfEmpty(connection, window, area);
    xcb_generic_error_t* error = nullptr;
    const auto image = Owned(xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, area.x, area.y, area.width, area.height, ~0u),
        &error));
    std::free(error);
    if (!image || image->depth != 24)
        return false;
    // Depth 24 is stored as 32-bit pixels on Xvfb; the top byte is padding.
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    for (int i = 1; i < count; ++i) {
        if ((pixels[i] & 0xFFFFFFu) != (pixels[0] & 0xFFFFFFu))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s PID START_NS X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    const auto pid = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const std::int64_t start = std::strtoll(argv[2], nullptr, 10);
    const TArea area{static_cast<std::int16_t>(std::atoi(argv[3])), static_cast<std::int16_t>(std::atoi(argv[4])),
                     static_cast<std::uint16_t>(std::atoi(argv[5])), static_cast<std::uint16_t>(std::atoi(argv[6]))};

    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "cannot reach the X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    std::optional<xcb_window_t> window;
    while (RealtimeNanoseconds() - start < kGiveUpNanoseconds) {
        if (!window)
            window = WindowOfProcess(connection, root, pid);
        if (window && ShowsText(connection, *window, area)) {
            const std::int64_t shown = RealtimeNanoseconds();
            std::printf("%.1f\n", static_cast<double>(shown - start) / 1e6);
            xcb_disconnect(connection);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
    }
    std::fprintf(stderr, "no text shown within 10 s\n");
    xcb_disconnect(connection);
    return 1;
}
