// What the X watches of this folder share: the opening of the display, the clock they stamp events
// with, and the properties by which they know a window: its title and the process that owns it.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A window can go between its creation event and a watch's questions about it: that is no
// failure of the watch, which then simply does not follow it.
inline int ignoreWindowErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The desktop's display, or null (said on standard error) when it cannot be opened.
inline Display* openDisplay(const char* watch)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "%s: cannot open the display\n", watch);
        return nullptr;
    }
    XSetErrorHandler(ignoreWindowErrors);
    return display;
}

inline std::int64_t nowNs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The bytes of a window property of the given type, empty when the window has none.
inline std::string propertyOf(Display* display, Window window, const char* name, Atom type,
                              long longs)
{
    Atom property = XInternAtom(display, name, False);
    Atom actualType;
    int format;
    unsigned long items;
    unsigned long after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, longs, False, type, &actualType, &format,
                           &items, &after, &data) != Success ||
        data == nullptr)
        return {};
    // Xlib hands 32-bit items over as longs.
    const unsigned long itemBytes =
        format == 32 ? sizeof(long) : static_cast<unsigned long>(format / 8);
    std::string bytes(reinterpret_cast<char*>(data), items * itemBytes);
    XFree(data);
    return bytes;
}

inline std::string titleOf(Display* display, Window window)
{
    std::string title = propertyOf(display, window, "_NET_WM_NAME",
                                   XInternAtom(display, "UTF8_STRING", False), 256);
    if (!title.empty())
        return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// The owner that the window names (_NET_WM_PID), 0 when it names none.
inline long pidOf(Display* display, Window window)
{
    std::string pid = propertyOf(display, window, "_NET_WM_PID", XA_CARDINAL, 1);
    if (pid.size() != sizeof(long))
        return 0;
    long value = 0;
    pid.copy(reinterpret_cast<char*>(&value), sizeof(value));
    return value;
}
