// The tests' desktop: an X server of the test's own (Xvfb) on a free display, normally with the
// icewm window manager, whose taskbar holds an XEmbed notification area; real pointer and key
// input sent to the server (xdotool), what the server knows of each window (xwininfo, xprop),
// and screenshots. Every desktop and end-to-end test uses it, whether the program runs in the
// test process or as programs of their own, one or several sharing the screen.
//
//     TestDesktop desktop;                 // or TestDesktop desktop(WindowManager::None)
//     if (!desktop.ready()) GTEST_SKIP() << desktop.skipReason();
//
// While the object lives, DISPLAY and QT_QPA_PLATFORM of the test process name the desktop, so
// that this process's Qt application, made after it, and every program the test starts show
// there. As root, the server and the window manager run in a network namespace of their own
// without any interface: they can reach nothing, and programs in other network namespaces (test
// hosts) reach the server through its socket file, since abstract sockets belong to one network
// namespace; DISPLAY names the local transport, so that no client ever falls back to TCP. Both
// are stopped when the object goes, also when a test fails, and the display is freed.
#pragma once

#include "support/desktop_setup.h"
#include "support/screen_image.h"
#include "support/test_network.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the X server knows of one window.
struct DesktopWindow {
    unsigned long id = 0;
    std::string title;
    // The window it sits in, and its title: a window manager's frame, or the notification area's
    // embedder for a tray icon, whose size is the icon's slot.
    std::string parentTitle;
    unsigned long parent = 0;
    // Where the window stands on the screen, without the window manager's frame.
    ScreenRect rect;
    bool viewable = false;
    // Set for windows the window manager leaves alone: menus, tooltips.
    bool overrideRedirect = false;
};

class TestDesktop {
public:
    enum class WindowManager { Icewm, None };

    static constexpr int SCREEN_WIDTH = desktop_setup::SCREEN_WIDTH;
    static constexpr int SCREEN_HEIGHT = desktop_setup::SCREEN_HEIGHT;

    explicit TestDesktop(WindowManager windowManager = WindowManager::Icewm);
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    bool ready() const { return failure_.empty(); }
    // Why the desktop did not start, when it did not.
    const std::string& skipReason() const { return failure_; }
    // What its clients need in their environment: the display, and Qt's X11 platform.
    std::vector<std::string> clientEnvironment() const;

    // Starts a client of the desktop, such as a reference program, apart from any network as
    // the server is.
    HostProcess startClient(const std::vector<std::string>& command,
                            const std::vector<std::string>& environment = {}) const;

    // Ends the X server at once, as its crash would: every client loses its connection.
    void endDisplay();
    // Starts the window manager on a desktop made without one, as a session whose panel comes
    // up after the programs started at login; whether its notification area came up, and
    // skipReason() says why when it did not.
    bool startWindowManager();
    // Makes a part of the screen a monitor of its own (xrandr), as a second monitor beside the
    // first makes it; the first monitor made is the primary one. Whether the server now has
    // that many monitors. Qt applications made before see the old monitors.
    bool addMonitor(const ScreenRect& area);

    // Every window that the process has made (by the process id the window carries), in any
    // state; windows that vanish while they are read are left out.
    std::vector<DesktopWindow> windowsOf(pid_t pid) const;
    // The windows titled exactly so, of any process.
    std::vector<DesktopWindow> windowsTitled(const std::string& title) const;
    // The icons in the notification area, of any process.
    std::vector<DesktopWindow> trayIcons() const;
    // Whether the window is an icon in the notification area, which embeds each icon's window
    // in a window of its own.
    static bool isTrayIcon(const DesktopWindow& window);
    // Whether the window is a popup menu that is shown: a window that the window manager
    // leaves alone, other than an icon in the notification area and a tooltip.
    bool isShownMenu(const DesktopWindow& window) const;
    // The process's popup menus that are shown.
    std::vector<DesktopWindow> menusOf(pid_t pid) const;
    // The window as it is now, or nothing once it is gone.
    std::optional<DesktopWindow> window(unsigned long id) const;
    // One property of a window as xprop prints its value (a structure such as the size hints
    // as its fields, one to a line), empty when the window has none.
    std::string property(unsigned long id, const std::string& name) const;
    // The window manager's frame around the window, on the screen; nothing while the window
    // manager has not framed it.
    std::optional<ScreenRect> frame(const DesktopWindow& window) const;
    // The window manager's framed windows from the bottom of its stack to the top.
    std::vector<unsigned long> stackingOrder() const;

    // Waits for the process's popup menu to show, which the menu does once it has taken the
    // pointer and the keyboard; nothing when none showed within the time.
    std::optional<DesktopWindow>
    awaitMenu(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    void movePointer(int x, int y) const;
    // A single click of the button (1 left, 3 right): one that comes soon after another on the
    // same spot waits until the two can no longer be taken for a double click.
    void click(int x, int y, int button = 1) const;
    // A click at a point of the window, given from its top left corner.
    void click(const DesktopWindow& window, int x, int y, int button = 1) const;
    // Drags with the left button from one point to another, as a user moves a window.
    void drag(int fromX, int fromY, int toX, int toY) const;
    // Presses keys by their X names, one after another ("Down", "Return", "Escape").
    void pressKeys(const std::vector<std::string>& keys) const;
    // The same, into the window, which is made the active one first.
    void pressKeysIn(const DesktopWindow& window, const std::vector<std::string>& keys) const;
    // The same, handed to the window by the X server as to a window with the keyboard focus
    // (XSendEvent), wherever the focus is; the window's program routes them on by its own
    // notion of focus. Keys after one that makes the window go are lost.
    void sendKeysTo(const DesktopWindow& window, const std::vector<std::string>& keys) const;
    // Makes the window the active one, with the keyboard, as a user who turns to it does.
    void activate(const DesktopWindow& window) const;
    // Types the UTF-8 text with the keyboard.
    void typeText(const std::string& text) const;

    // Writes the whole screen as a PNG file and returns its pixels.
    ScreenImage screenshot(const std::filesystem::path& png) const;

private:
    bool startServer();
    bool notificationAreaReady() const;
    // The tool's standard output, and with withErrors its error output too.
    std::string run(const std::vector<std::string>& command, bool withErrors = false) const;
    // The windows whose ids the tool's lines give, as they are now.
    std::vector<DesktopWindow> windowsFound(const std::vector<std::string>& search) const;
    // Asks the process to end and waits a while; whether it ended by itself before it was
    // killed.
    bool stop(std::optional<HostProcess>& process);
    // The display's lock and socket file, which a killed server leaves behind.
    void freeDisplay();
    // Puts each character beyond ASCII of the text on a key of its own, once per character.
    void bindKeysFor(const std::u32string& characters) const;

    std::filesystem::path home_;
    int displayNumber_ = -1;
    pid_t serverPid_ = -1;
    std::string display_;
    std::optional<std::string> formerPlatform_;
    std::optional<HostProcess> server_;
    std::optional<HostProcess> windowManager_;
    std::string failure_;
    mutable std::chrono::steady_clock::time_point lastClick_;
    mutable int lastClickX_ = -1;
    mutable int lastClickY_ = -1;
    mutable std::map<char32_t, int> boundKeys_;
    int monitors_ = 0;
};
