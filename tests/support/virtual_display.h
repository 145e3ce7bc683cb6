// A virtual X display (Xvfb) of the test's own, with a window manager and its notification
// area (icewm) where wanted, and what the X server tells about the windows on it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class VirtualDisplay {
public:
    explicit VirtualDisplay(bool withWindowManager);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return skip.empty(); }
    const std::string& skipReason() const { return skip; }
    // ":N", for DISPLAY.
    const std::string& name() const { return displayName; }

    // The ids of the windows titled exactly so.
    std::vector<std::string> windowsTitled(const std::string& title) const;
    // The windows of the icons in the notification area.
    std::vector<std::string> trayIcons() const;
    int trayIconCount() const { return static_cast<int>(trayIcons().size()); }
    // Runs an X client (xdotool, xwininfo ...) against the display; its standard output.
    std::string run(const std::string& command) const;

private:
    pid_t serverPid = -1;
    pid_t windowManagerPid = -1;
    std::string displayName;
    std::string skip;
};

#define SKIP_WITHOUT_DISPLAY(display) \
    if (!(display).ready())           \
    GTEST_SKIP() << (display).skipReason()
