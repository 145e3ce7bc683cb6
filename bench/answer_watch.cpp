// Measures how long a program's GUI thread takes to answer an X event, by the window manager's
// ping (_NET_WM_PING): the ping reaches the program over its X connection and is answered from
// the GUI thread's event processing, where a key press or a click would wait too.
//
//   answer_watch TITLE PID   finds the window titled TITLE whose _NET_WM_PID is PID, prints
//                            "ready window=W" as it begins to ping it, then one line per ping
//                            until its standard input closes:
//                              sent=NS rtt_us=N   a ping sent at NS and answered N us later
//                              sent=NS unanswered  still unanswered when the watch ended
//
// NS is the CLOCK_REALTIME of the sending; the round trip is measured on CLOCK_MONOTONIC. Pings go
// every 20 to 40 ms, whether or not the last was answered, so that a stall of the GUI thread shows
// in every ping sent during it, as it would in every key pressed then. It runs as
// `chrt -f 50 answer_watch TITLE PID`, so that a busy machine delays the watch itself little.
#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "window_watch.h"

namespace {

struct Sent {
    std::int64_t realtimeNs;
    std::int64_t monotonicNs;
};

// The program's own window lies under the window manager's frame, so the whole tree is searched.
Window findWindow(Display* display, Window parent, const std::string& title, long pid)
{
    Window root;
    Window parentOfParent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        if (titleOf(display, children[i]) == title && pidOf(display, children[i]) == pid)
            found = children[i];
        else
            found = findWindow(display, children[i], title, pid);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool listsPing(Display* display, Window window, Atom ping)
{
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count))
        return false;
    bool listed = false;
    for (int i = 0; i < count; ++i)
        listed = listed || protocols[i] == ping;
    XFree(protocols);
    return listed;
}

// The X server's time now, read from the stamp of a property change on a window of our own: a
// ping carries the server's time, as a window manager's would, since the program may take it for
// the time of the latest event.
struct ServerClock {
    Time base;
    std::int64_t baseNs;

    static ServerClock read(Display* display)
    {
        Window own = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, InputOnly,
                                   CopyFromParent, 0, nullptr);
        XSelectInput(display, own, PropertyChangeMask);
        Atom stamp = XInternAtom(display, "ANSWER_WATCH_STAMP", False);
        XChangeProperty(display, own, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(display, own, PropertyChangeMask, &event);
        ServerClock clock{event.xproperty.time, nowNs(CLOCK_MONOTONIC)};
        XDestroyWindow(display, own);
        return clock;
    }

    Time now() const
    {
        return base + static_cast<Time>((nowNs(CLOCK_MONOTONIC) - baseNs) / 1000000);
    }
};

struct Pinger {
    Display* display;
    Window window;
    Atom protocols;
    Atom ping;
    ServerClock clock;
    std::map<Time, Sent> waiting;

    void send()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        // Pings are at least 20 ms apart, so the millisecond stamp names each one.
        const Time stamp = clock.now();
        event.xclient.data.l[1] = static_cast<long>(stamp);
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        waiting[stamp] = {nowNs(CLOCK_REALTIME), nowNs(CLOCK_MONOTONIC)};
    }

    // The answer is the ping itself, sent back to the root window.
    void handle(const XEvent& event, std::int64_t arrivedNs)
    {
        if (event.type != ClientMessage || event.xclient.window != DefaultRootWindow(display) ||
            event.xclient.message_type != protocols ||
            static_cast<Atom>(event.xclient.data.l[0]) != ping ||
            static_cast<Window>(event.xclient.data.l[2]) != window)
            return;
        auto answered = waiting.find(static_cast<Time>(event.xclient.data.l[1]));
        if (answered == waiting.end())
            return;
        std::printf("sent=%lld rtt_us=%lld\n", static_cast<long long>(answered->second.realtimeNs),
                    static_cast<long long>((arrivedNs - answered->second.monotonicNs) / 1000));
        waiting.erase(answered);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: answer_watch TITLE PID\n");
        return 2;
    }
    Display* display = openDisplay("answer_watch");
    if (display == nullptr)
        return 1;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const Window root = DefaultRootWindow(display);
    const Window window = findWindow(display, root, argv[1], std::strtol(argv[2], nullptr, 10));
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    if (window == 0 || !listsPing(display, window, ping)) {
        std::fprintf(stderr, "answer_watch: no window \"%s\" of process %s that answers pings\n",
                     argv[1], argv[2]);
        return 1;
    }
    // Answers go to the root window, by the rule with the mask of every message to it
    // (SubstructureNotify and SubstructureRedirect); Qt's xcb plugin sends them with
    // StructureNotify and SubstructureRedirect, so both notify masks are selected.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    Pinger pinger{display,
                  window,
                  XInternAtom(display, "WM_PROTOCOLS", False),
                  ping,
                  ServerClock::read(display),
                  {}};
    std::printf("ready window=0x%lx\n", window);

    // Uneven spacing, so that the pings do not fall into step with work the program does
    // periodically.
    std::minstd_rand random(std::random_device{}());
    std::uniform_int_distribution<std::int64_t> spacingNs(20000000, 40000000);
    std::int64_t nextNs = nowNs(CLOCK_MONOTONIC);
    pollfd watched[] = {{ConnectionNumber(display), POLLIN, 0}, {0, POLLIN, 0}};
    for (;;) {
        while (XPending(display) != 0) {
            XEvent event;
            XNextEvent(display, &event);
            pinger.handle(event, nowNs(CLOCK_MONOTONIC));
        }
        if (nowNs(CLOCK_MONOTONIC) >= nextNs) {
            pinger.send();
            nextNs = nowNs(CLOCK_MONOTONIC) + spacingNs(random);
        }
        const std::int64_t untilNextNs = nextNs - nowNs(CLOCK_MONOTONIC);
        poll(watched, 2, untilNextNs > 0 ? static_cast<int>(untilNextNs / 1000000) + 1 : 0);
        // Standard input only ever closes: that is the end of the watch.
        if (watched[1].revents != 0)
            break;
    }
    for (const auto& [stamp, sent] : pinger.waiting)
        std::printf("sent=%lld unanswered\n", static_cast<long long>(sent.realtimeNs));
    XCloseDisplay(display);
    return 0;
}
