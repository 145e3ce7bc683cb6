// The tray menu on the three kinds of desktop a Linux user may have: a StatusNotifier host on
// the session bus, an XEmbed notification area, and neither. In each, the real program runs in
// a test host on a display of the test's own, and a screenshot of the open menu is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/desktop_program.h"
#include "support/temporary_folder.h"
#include "support/waiting.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Where a click on the hosts window's last line lands, from the window's corner.
constexpr int LINE_X = 20;
constexpr int LINE_FROM_BOTTOM = 8;
constexpr int RIGHT_BUTTON = 3;

// A session bus with a StatusNotifier watcher on it that says a host is there: from the
// start, or from when the panel that holds it starts.
class StatusNotifierHost {
public:
    enum class Watcher { Now, Later };

    explicit StatusNotifierHost(Watcher watcher = Watcher::Now)
        : folder(makeTemporaryFolder("quillmere-session-bus")),
          address("unix:path=" + (folder / "bus").string()), watcherLog(folder / "watcher.log")
    {
        busPid = startProgram({"dbus-daemon", "--session", "--nofork", "--address=" + address},
                              folder / "bus.log");
        if (busPid == -1 || !waitFor([&] { return fs::exists(folder / "bus"); })) {
            failure = "dbus-daemon did not start (is the dbus package installed?)";
            return;
        }
        if (watcher == Watcher::Now)
            startWatcher();
    }
    void startWatcher()
    {
        const fs::path script = fs::path(std::getenv("QUILLMERE_SOURCE_DIR")) /
            "tests/support/status_notifier_watcher.py";
        watcherPid = startProgram({"/usr/bin/python3", script.string()}, watcherLog,
                                  {"DBUS_SESSION_BUS_ADDRESS=" + address});
        if (watcherPid == -1 ||
            !waitFor([&] { return fileText(watcherLog).find("ready") != std::string::npos; }))
            failure = "the StatusNotifier watcher did not start (needs python3-dbus, python3-gi)";
    }
    ~StatusNotifierHost()
    {
        stopProgram(watcherPid, SIGTERM);
        stopProgram(busPid, SIGTERM);
        fs::remove_all(folder);
    }

    // The bus name of the first item that registered, or empty.
    std::string item() const
    {
        const std::string log = fileText(watcherLog);
        const std::size_t line = log.find("item ");
        if (line == std::string::npos)
            return {};
        return log.substr(line + 5, log.find(' ', line + 5) - line - 5);
    }
    std::string call(const std::string& arguments) const
    {
        return commandOutput("DBUS_SESSION_BUS_ADDRESS=" + address +
                             " dbus-send --session --print-reply --dest=" + item() +
                             " /StatusNotifierItem " + arguments + " 2>&1");
    }

    fs::path folder;
    std::string address;
    std::string failure;

private:
    fs::path watcherLog;
    pid_t busPid = -1;
    pid_t watcherPid = -1;
};

// The widths of the pictures of an icon property ("a(iiay)") in dbus-send's reply: each
// structure begins with its width and height.
std::vector<int> pictureWidths(const std::string& reply)
{
    std::vector<int> widths;
    for (std::size_t at = reply.find("struct {"); at != std::string::npos;
         at = reply.find("struct {", at + 1)) {
        const std::size_t number = reply.find("int32 ", at);
        if (number != std::string::npos)
            widths.push_back(std::stoi(reply.substr(number + 6)));
    }
    return widths;
}

class TrayKinds : public DesktopProgram {
protected:
    // Waits for the menu, keeps its picture, and picks its second entry, "Hide hosts window",
    // with the keyboard.
    void chooseHideFromTheMenu()
    {
        ASSERT_TRUE(awaitMenu().has_value());
        screenshot("tray-menu");
        chooseMenuItem({"Down", "Down"});
    }

    // Opens the tray menu as the host's activation does, and hides the window from it.
    void hideThroughTheItem(const StatusNotifierHost& host, const DesktopWindow& window)
    {
        host.call("org.kde.StatusNotifierItem.Activate int32:600 int32:400");
        chooseHideAndSeeTheWindowGo(window);
    }

    // Opens the tray menu with a click on the icon once it is in the tray, and hides the
    // window from it.
    void hideThroughTheIcon(const DesktopWindow& window)
    {
        std::vector<DesktopWindow> icons;
        ASSERT_TRUE(waitFor([&] { return (icons = desktop->trayIcons()).size() == 1; }, 20s))
            << "no icon in the tray";
        desktop->click(icons.front(), TRAY_ICON_SPOT, TRAY_ICON_SPOT);
        chooseHideAndSeeTheWindowGo(window);
    }

private:
    void chooseHideAndSeeTheWindowGo(const DesktopWindow& window)
    {
        chooseHideFromTheMenu();
        EXPECT_TRUE(waitFor([&] { return !mapped(window); }, 5s))
            << "choosing Hide from the tray menu did not hide the hosts window";
    }
};

TEST_F(TrayKinds, StatusNotifierHostShowsTheTipAndActivationOpensTheTrayMenu)
{
    if (const std::string reason = prepare(WindowManager::None); !reason.empty())
        GTEST_SKIP() << reason;
    StatusNotifierHost host;
    if (!host.failure.empty())
        GTEST_SKIP() << host.failure;

    startProgram({"DBUS_SESSION_BUS_ADDRESS=" + host.address});
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window) << "no Net Hosts window; the program wrote:\n" << program.output();
    ASSERT_TRUE(waitFor([&] { return !host.item().empty(); })) << "no item registered";
    EXPECT_NE(host.call("org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem "
                        "string:ToolTip")
                  .find("\"Quillmere II\""),
              std::string::npos);
    // A panel at twice the scale asks for 32, 44 or 48 pixels; one picture of 16 would be
    // blown up to a blur.
    const std::vector<int> widths = pictureWidths(
        host.call("org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem "
                  "string:IconPixmap"));
    for (const int width : {16, 24, 32, 44, 48})
        EXPECT_NE(std::find(widths.begin(), widths.end(), width), widths.end())
            << "the icon offers no picture " << width << " pixels wide";
    hideThroughTheItem(host, *window);
}

TEST_F(TrayKinds, XEmbedNotificationAreaHoldsTheIconAndAClickOpensTheTrayMenu)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;

    startProgram();
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window) << "no Net Hosts window; the program wrote:\n" << program.output();
    hideThroughTheIcon(*window);
}

// The panel starts after the program, as it may at login: its StatusNotifier host gets the
// icon, and Hide works from then on.
TEST_F(TrayKinds, AStatusNotifierHostThatComesLaterGetsTheIconAndHideWorks)
{
    if (const std::string reason = prepare(WindowManager::None); !reason.empty())
        GTEST_SKIP() << reason;
    StatusNotifierHost host(StatusNotifierHost::Watcher::Later);
    if (!host.failure.empty())
        GTEST_SKIP() << host.failure;

    startProgram({"DBUS_SESSION_BUS_ADDRESS=" + host.address});
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window) << "no Net Hosts window; the program wrote:\n" << program.output();
    host.startWatcher();
    if (!host.failure.empty())
        GTEST_SKIP() << host.failure;
    ASSERT_TRUE(waitFor([&] { return !host.item().empty(); }, 20s))
        << "the icon never registered with the host that came later";
    hideThroughTheItem(host, *window);
}

// The same with an XEmbed notification area: the window manager and its tray start late.
TEST_F(TrayKinds, AnXEmbedNotificationAreaThatComesLaterGetsTheIconAndHideWorks)
{
    if (const std::string reason = prepare(WindowManager::None); !reason.empty())
        GTEST_SKIP() << reason;

    startProgram();
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window) << "no Net Hosts window; the program wrote:\n" << program.output();
    ASSERT_TRUE(desktop->startWindowManager()) << desktop->skipReason();
    hideThroughTheIcon(*window);
}

TEST_F(TrayKinds, WithoutANotificationAreaTheHostsWindowOpensTheTrayMenu)
{
    if (const std::string reason = prepare(WindowManager::None); !reason.empty())
        GTEST_SKIP() << reason;

    startProgram();
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window) << "no Net Hosts window; the program wrote:\n" << program.output();

    // Once the program has heard itself, its own name is a line of the list to click on.
    const int emptyHeight = window->rect.height;
    ASSERT_TRUE(waitFor([&] { return now(*window).rect.height > emptyHeight; }, 8s))
        << "the program never listed itself";
    desktop->click(*window, LINE_X, now(*window).rect.height - LINE_FROM_BOTTOM, RIGHT_BUTTON);
    ASSERT_TRUE(awaitMenu().has_value());
    screenshot("tray-menu");
    // From the bottom of the menu: "Exit".
    chooseMenuItem({"Up"});
    EXPECT_EQ(program.exitStatus(5000), 0)
        << "Exit from the hosts window's menu did not end the program";
}

// The window that the window manager has made the active one, by its id; 0 for none.
unsigned long activeWindow()
{
    const std::string line = commandOutput("xprop -root _NET_ACTIVE_WINDOW");
    const std::size_t hex = line.find("0x");
    return hex == std::string::npos ? 0 : std::stoul(line.substr(hex), nullptr, 16);
}

// A click on the icon gives the program the foreground, as the shell gives it on Windows: the
// hosts window that the menu's "Hide hosts window" shows again takes the keyboard from the
// program the user was typing into.
TEST_F(TrayKinds, WhatTheTrayMenuShowsTakesTheKeyboardFromAnotherProgram)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;

    startProgram();
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window) << "no Net Hosts window; the program wrote:\n" << program.output();
    HostProcess typist = desktop->startClient({"xev"});
    std::vector<DesktopWindow> typing;
    ASSERT_TRUE(waitFor([&] { return !(typing = desktop->windowsTitled("Event Tester")).empty(); }))
        << "xev showed no window";
    desktop->activate(typing.front());
    ASSERT_TRUE(waitFor([&] { return activeWindow() == typing.front().id; }));

    std::vector<DesktopWindow> icons;
    ASSERT_TRUE(waitFor([&] { return (icons = desktop->trayIcons()).size() == 1; }))
        << "no icon in the tray";
    for (const bool shownAfter : {false, true}) {
        desktop->click(icons.front(), TRAY_ICON_SPOT, TRAY_ICON_SPOT);
        chooseHideFromTheMenu();
        ASSERT_TRUE(waitFor([&] { return mapped(*window) == shownAfter; }, 5s))
            << "\"Hide hosts window\" did not " << (shownAfter ? "show" : "hide") << " the window";
        // The window manager hands the keyboard back to the typist a few milliseconds after
        // the hide, sooner than a person clicks again: the window shown next takes it from
        // the typist, not from nobody.
        if (!shownAfter) {
            ASSERT_TRUE(waitFor([&] { return activeWindow() == typing.front().id; }, 5s))
                << "the active window is " << activeWindow() << ", not xev, after the hide";
        }
    }
    EXPECT_TRUE(waitFor([&] { return activeWindow() == window->id; }, 5s))
        << "the active window is " << activeWindow() << ", not the hosts window " << window->id;
}

// A scale the desktop draws at: the program's environment, or X resources given before it
// starts.
struct DrawingScale {
    const char* name;
    std::vector<std::string> environment = {};
    const char* resources = "";
};

void PrintTo(const DrawingScale& scale, std::ostream* out)
{
    *out << scale.name;
}

class TrayIconScale : public DesktopProgram, public ::testing::WithParamInterface<DrawingScale> { };

// However many device pixels a logical one is, the icon's window stays within the slot the
// notification area gives it, and the whole picture is drawn there: not the top left corner of
// a picture drawn for a larger window. The whole picture has the speech bubble's rounded top
// corners and its sides, and ends below in its tail, narrower than the bubble.
TEST_P(TrayIconScale, TheIconFitsItsSlotAndShowsTheWholePicture)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;
    if (*GetParam().resources != '\0') {
        const fs::path file = screenshots / "resources";
        std::ofstream(file) << GetParam().resources << "\n";
        HostProcess merge = desktop->startClient({"xrdb", "-merge", file.string()});
        ASSERT_EQ(merge.wait(10000), 0) << merge.output();
    }
    startProgram(GetParam().environment);
    ASSERT_TRUE(hostsWindow()) << "no Net Hosts window; the program wrote:\n" << program.output();

    std::vector<DesktopWindow> icons;
    ASSERT_TRUE(waitFor([&] { return (icons = desktop->trayIcons()).size() == 1; }, 20s))
        << "no icon in the tray";
    // The tray settles the icon's size once it has taken it in, and the icon is drawn after:
    // the look is taken again until its window fits and its picture shows, or time is up.
    DesktopWindow icon;
    ScreenRect room;
    ScreenImage picture;
    std::uint32_t panel = 0;
    const auto fits = [&] {
        return icon.rect.x >= room.x && icon.rect.y >= room.y &&
            icon.rect.x + icon.rect.width <= room.x + room.width &&
            icon.rect.y + icon.rect.height <= room.y + room.height;
    };
    waitFor(
        [&] {
            icon = now(icons.front());
            room = desktop->window(icon.parent).value_or(DesktopWindow{}).rect;
            const ScreenImage screen = desktop->screenshot(screenshots / "screen.png");
            picture = screen.crop(room);
            // The picture may fill its slot: the panel's colour is read beside it.
            panel = screen.crop({room.x - 2 * room.width, room.y, 2 * room.width, room.height})
                        .background();
            return fits() && !picture.empty() && picture.inkBounds(panel).width > 0;
        },
        5s);
    ASSERT_FALSE(picture.empty()) << "no picture of the icon's slot " << describe(room);
    picture.save(screenshots / "slot.png");
    EXPECT_TRUE(fits()) << "the icon's window " << describe(icon.rect) << " does not fit its slot "
                        << describe(room);
    const ScreenRect ink = picture.inkBounds(panel);
    EXPECT_GE(ink.width, room.width * 3 / 4)
        << "the picture is small for its slot " << describe(room) << ": " << describe(ink);
    const auto showsPanel = [&](int x, int y) {
        return picture.crop({x, y, 1, 1}).inkBounds(panel).width == 0;
    };
    EXPECT_TRUE(showsPanel(ink.x, ink.y) && showsPanel(ink.x + ink.width - 1, ink.y))
        << "the bubble's rounded top corners are not in the slot: the picture is cut off ("
        << describe(ink) << " in the slot " << describe(room) << ")";
    // The bubble's straight sides take only its upper half: a picture cut at the sides shows
    // the body down to the tail there.
    for (const int side : {ink.x, ink.x + ink.width - 1})
        EXPECT_LE(picture.crop({side, 0, 1, room.height}).inkBounds(panel).height,
                  ink.height * 2 / 3)
            << "the bubble's side at column " << side
            << " is not in the slot: the picture is cut off (" << describe(ink) << " in the slot "
            << describe(room) << ")";
    const int lowest = ink.y + ink.height - 1;
    EXPECT_LT(picture.crop({0, lowest, room.width, 1}).inkBounds(panel).width, ink.width / 2)
        << "the picture's lowest row is not the bubble's tail: the picture is cut off ("
        << describe(ink) << " in the slot " << describe(room) << ")";
}

INSTANTIATE_TEST_SUITE_P(Scales, TrayIconScale,
                         ::testing::Values(DrawingScale{"Scale1"},
                                           DrawingScale{"Scale1_25", {"QT_SCALE_FACTOR=1.25"}},
                                           DrawingScale{"Scale1_5", {"QT_SCALE_FACTOR=1.5"}},
                                           DrawingScale{"Scale2", {"QT_SCALE_FACTOR=2"}},
                                           DrawingScale{"XftDpi192", {}, "Xft.dpi: 192"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
