// One desktop that several programs share, as the screen of a user whose machines all show
// there: an X server of its own (Xvfb) on a free display, the icewm window manager with its
// taskbar and notification area, real pointer and key input sent to the server (xdotool), what
// the server knows of each program's windows (xwininfo, xprop), and screenshots.
//
//     SharedDesktop desktop;
//     if (!desktop.ready()) GTEST_SKIP() << desktop.skipReason();
//     start programs with desktop.clientEnvironment() ...
//
// The server and the window manager run in a network namespace of their own without any
// interface: they can reach nothing. Programs in other network namespaces (test hosts) reach
// the server through its socket file, since abstract sockets belong to one network namespace;
// DISPLAY names the local transport, so that no client ever falls back to TCP. Both are stopped
// when the object goes, also when a test fails, and the display is freed.
#pragma once

#include "support/screen_image.h"
#include "support/test_network.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What the X server knows of one window.
struct DesktopWindow {
    unsigned long id = 0;
    std::string title;
    // The title of the window it sits in: a window manager's frame, or the notification area's
    // embedder for a tray icon.
    std::string parentTitle;
    // Where the window stands on the screen, without the window manager's frame.
    ScreenRect rect;
    bool viewable = false;
    // Set for windows the window manager leaves alone: menus, tooltips.
    bool overrideRedirect = false;
};

class SharedDesktop {
public:
    static constexpr int SCREEN_WIDTH = 1280;
    static constexpr int SCREEN_HEIGHT = 1024;

    SharedDesktop();
    ~SharedDesktop();
    SharedDesktop(const SharedDesktop&) = delete;
    SharedDesktop& operator=(const SharedDesktop&) = delete;

    bool ready() const { return failure_.empty(); }
    // Why the desktop did not start, when it did not.
    const std::string& skipReason() const { return failure_; }
    // What its clients need in their environment: the display, and Qt's X11 platform.
    std::vector<std::string> clientEnvironment() const;

    // Starts a client of the desktop, such as a reference program, in a network namespace of
    // its own, so that it cannot reach any network either.
    HostProcess startClient(const std::vector<std::string>& command,
                            const std::vector<std::string>& environment = {}) const;

    // Every window that the process has made (by the process id the window carries), in any
    // state; windows that vanish while they are read are left out.
    std::vector<DesktopWindow> windowsOf(pid_t pid) const;
    // The window as it is now, or nothing once it is gone.
    std::optional<DesktopWindow> window(unsigned long id) const;
    // One property of a window as xprop prints it, empty when the window has none.
    std::string property(unsigned long id, const std::string& name) const;

    void movePointer(int x, int y) const;
    // A single click: one that comes soon after another on the same spot waits until the two
    // can no longer be taken for a double click.
    void click(int x, int y) const;
    // Drags with the left button from one point to another, as a user moves a window.
    void drag(int fromX, int fromY, int toX, int toY) const;
    // Presses keys by their X names, one after another ("Down", "Return", "Escape").
    void pressKeys(const std::vector<std::string>& keys) const;
    void typeText(const std::string& text) const;

    // Writes the whole screen as a PNG file and returns its pixels.
    ScreenImage screenshot(const std::filesystem::path& png) const;

private:
    bool startServer();
    void startWindowManager();
    bool notificationAreaReady() const;
    // The tool's standard output, and with withErrors its error output too.
    std::string run(const std::vector<std::string>& command, bool withErrors = false) const;
    // Asks the process to end and waits a while; whether it ended by itself before it was
    // killed.
    bool stop(std::optional<HostProcess>& process);

    std::filesystem::path home_;
    int displayNumber_ = -1;
    std::string display_;
    std::optional<HostProcess> server_;
    std::optional<HostProcess> windowManager_;
    std::string failure_;
    mutable std::chrono::steady_clock::time_point lastClick_;
    mutable int lastClickX_ = -1;
    mutable int lastClickY_ = -1;
};
