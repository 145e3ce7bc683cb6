// Waits for a window with the given title to be mapped on the X display and prints
// mapped=NS, the CLOCK_REALTIME at which the server's MapNotify for it reached us, and the window.
//
//   map_watch TITLE [TIMEOUT_MS]      prints "ready" once it watches, then mapped=NS window=W
//                                     (NS 0 and W 0x0: none)
//
// Every new top-level window is watched for its own map event, so the watch also sees windows
// that the window manager maps inside a frame of its own.
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window_watch.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: map_watch TITLE [TIMEOUT_MS]\n");
        return 2;
    }
    const std::string wanted = argv[1];
    const long timeoutMs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 15000;
    Display* display = openDisplay("map_watch");
    if (display == nullptr)
        return 1;
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    const std::int64_t deadline = nowNs(CLOCK_MONOTONIC) + timeoutMs * 1000000;
    std::int64_t mapped = 0;
    Window window = 0;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (mapped == 0 && nowNs(CLOCK_MONOTONIC) < deadline) {
        if (XPending(display) == 0) {
            poll(&connection, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const std::int64_t arrived = nowNs(CLOCK_REALTIME);
        if (event.type == CreateNotify &&
            event.xcreatewindow.parent == DefaultRootWindow(display)) {
            const Window created = event.xcreatewindow.window;
            XSelectInput(display, created, StructureNotifyMask);
            // A watch that came too late to see the map event takes the moment it found the
            // window mapped: later than the truth, never earlier.
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, created, &attributes) &&
                attributes.map_state != IsUnmapped && titleOf(display, created) == wanted) {
                mapped = nowNs(CLOCK_REALTIME);
                window = created;
            }
        }
        if (event.type == MapNotify && titleOf(display, event.xmap.window) == wanted) {
            mapped = arrived;
            window = event.xmap.window;
        }
    }
    std::printf("mapped=%lld window=0x%lx\n", static_cast<long long>(mapped), window);
    XCloseDisplay(display);
    return mapped != 0 ? 0 : 1;
}
