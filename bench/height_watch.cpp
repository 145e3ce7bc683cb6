// Follows the height of every window with the given title on the X display, so that a benchmark
// can tell how many lines a list window showed and whether it ever changed.
//
//   height_watch TITLE      prints "ready" once it watches, then one line per event until its
//                           standard input closes:
//                             window=W pid=P ns=T height=H   a window took the title
//                             height window=W ns=T height=H  its height, after every resize
//                             mapped window=W ns=T           it was shown (also: unmapped)
//
// T is the CLOCK_REALTIME at which the event reached us; W is the X window in hexadecimal, P the
// process that says it owns it (_NET_WM_PID). Every new top-level window is watched, so the
// watch also follows windows that the window manager puts in a frame of its own; it must run
// before the windows it is to follow are created, and it runs as `chrt -f 50 height_watch TITLE`,
// so that a busy machine delays the events it reads little.
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

#include "window_watch.h"

namespace {

struct Watch {
    Display* display;
    std::string wanted;
    std::set<Window> titled;

    // Takes a window in once it carries the title, with its height at that moment.
    bool titledNow(Window window)
    {
        if (titled.count(window) != 0)
            return true;
        if (titleOf(display, window) != wanted)
            return false;
        titled.insert(window);
        XWindowAttributes attributes;
        int height = XGetWindowAttributes(display, window, &attributes) ? attributes.height : -1;
        std::printf("window=0x%lx pid=%ld ns=%lld height=%d\n", window, pidOf(display, window),
                    static_cast<long long>(nowNs(CLOCK_REALTIME)), height);
        return true;
    }

    void handle(const XEvent& event, std::int64_t arrived)
    {
        switch (event.type) {
        case CreateNotify:
            if (event.xcreatewindow.parent != DefaultRootWindow(display))
                return;
            XSelectInput(display, event.xcreatewindow.window,
                         StructureNotifyMask | PropertyChangeMask);
            // What happened to the window before the selection took effect is not reported:
            // its title and height now stand for it.
            titledNow(event.xcreatewindow.window);
            return;
        case PropertyNotify:
            titledNow(event.xproperty.window);
            return;
        case ConfigureNotify:
            if (event.xconfigure.window == event.xconfigure.event &&
                titledNow(event.xconfigure.window))
                std::printf("height window=0x%lx ns=%lld height=%d\n", event.xconfigure.window,
                            static_cast<long long>(arrived), event.xconfigure.height);
            return;
        case MapNotify:
            if (event.xmap.window == event.xmap.event && titledNow(event.xmap.window))
                std::printf("mapped window=0x%lx ns=%lld\n", event.xmap.window,
                            static_cast<long long>(arrived));
            return;
        case UnmapNotify:
            if (event.xunmap.window == event.xunmap.event && titledNow(event.xunmap.window))
                std::printf("unmapped window=0x%lx ns=%lld\n", event.xunmap.window,
                            static_cast<long long>(arrived));
            return;
        default:
            return;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: height_watch TITLE\n");
        return 2;
    }
    Display* display = openDisplay("height_watch");
    if (display == nullptr)
        return 1;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Watch watch{display, argv[1], {}};
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");

    pollfd waiting[] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (XPending(display) != 0) {
            XEvent event;
            XNextEvent(display, &event);
            watch.handle(event, nowNs(CLOCK_REALTIME));
        }
        poll(waiting, 2, -1);
        // Standard input only ever closes: that is the end of the watch.
        if (waiting[1].revents != 0)
            break;
    }
    XCloseDisplay(display);
    return 0;
}
