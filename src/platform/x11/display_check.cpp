#include "platform/x11/display_check.h"

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int NO_DISPLAY = 1;

// Only an X display is checked: another platform that the user chose (Wayland, offscreen)
// reports for itself, and with a Wayland compositor at hand Qt may choose it unasked.
bool showsOnX()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && platform[0] != '\0')
        return std::strncmp(platform, "xcb", 3) == 0;
    return std::getenv("WAYLAND_DISPLAY") == nullptr;
}

} // namespace

void requireDisplay()
{
    if (!showsOnX())
        return;
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        std::fputs("quillmere: no display to show on (DISPLAY is not set)\n", stderr);
        std::exit(NO_DISPLAY);
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reached)
        return;
    std::fprintf(stderr, "quillmere: cannot open the display \"%s\"\n", display);
    std::exit(NO_DISPLAY);
}
