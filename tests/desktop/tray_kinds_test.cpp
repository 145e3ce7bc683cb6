// The tray menu on the three kinds of desktop a Linux user may have: a StatusNotifier host on
// the session bus, an XEmbed notification area, and neither. In each, the real program runs in
// a test host on a display of the test's own, and a screenshot of the open menu is kept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "desktop/desktop_program.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A session bus with a StatusNotifier watcher on it that says a host is there.
class StatusNotifierHost {
public:
    explicit StatusNotifierHost(const fs::path& folder)
        : address("unix:path=" + (folder / "bus").string()), watcherLog(folder / "watcher.log")
    {
        busPid = startProgram({"dbus-daemon", "--session", "--nofork", "--address=" + address},
                              folder / "bus.log");
        if (busPid == -1 || !waitFor([&] { return fs::exists(folder / "bus"); })) {
            failure = "dbus-daemon did not start (is the dbus package installed?)";
            return;
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        const fs::path script = fs::path(std::getenv("QUILLMERE_SOURCE_DIR")) /
            "tests/support/status_notifier_watcher.py";
        watcherPid = startProgram({"/usr/bin/python3", script.string()}, watcherLog);
        if (watcherPid == -1 ||
            !waitFor([&] { return fileText(watcherLog).find("ready") != std::string::npos; }))
            failure = "the StatusNotifier watcher did not start (needs python3-dbus, python3-gi)";
    }
    ~StatusNotifierHost()
    {
        stopProgram(watcherPid, SIGTERM);
        stopProgram(busPid, SIGTERM);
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

    std::string address;
    std::string failure;

private:
    fs::path watcherLog;
    pid_t busPid = -1;
    pid_t watcherPid = -1;
};

// Picks the menu's second entry, "Hide hosts window", with the keyboard.
void chooseHide()
{
    x11("xdotool key Down Down Return");
}

using TrayKinds = DesktopProgram;

TEST_F(TrayKinds, StatusNotifierHostShowsTheTipAndActivationOpensTheTrayMenu)
{
    if (const std::string reason = prepare(WindowManager::None); !reason.empty())
        GTEST_SKIP() << reason;
    StatusNotifierHost host(folder);
    if (!host.failure.empty())
        GTEST_SKIP() << host.failure;

    HostProcess program = startProgram(host.address);
    const std::string window = hostsWindow();
    ASSERT_FALSE(window.empty()) << "no Net Hosts window; the program wrote:\n" << program.output();
    ASSERT_TRUE(waitFor([&] { return !host.item().empty(); })) << "no item registered";
    EXPECT_NE(host.call("org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierItem "
                        "string:ToolTip")
                  .find("\"Quillmere II\""),
              std::string::npos);

    host.call("org.kde.StatusNotifierItem.Activate int32:600 int32:400");
    std::this_thread::sleep_for(500ms);
    screenshot("tray-menu");
    chooseHide();
    EXPECT_TRUE(waitFor([&] { return !mapped(window); }, 5s))
        << "choosing Hide from the menu that activation opened did not hide the hosts window";
}

TEST_F(TrayKinds, XEmbedNotificationAreaHoldsTheIconAndAClickOpensTheTrayMenu)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;

    HostProcess program = startProgram(noBus());
    const std::string window = hostsWindow();
    ASSERT_FALSE(window.empty()) << "no Net Hosts window; the program wrote:\n" << program.output();
    ASSERT_TRUE(waitFor([&] { return trayIconWindows().size() == 1; })) << "no icon in the tray";

    x11("xdotool mousemove --window " + trayIconWindows().front() + " 8 8 click 1");
    std::this_thread::sleep_for(500ms);
    screenshot("tray-menu");
    chooseHide();
    EXPECT_TRUE(waitFor([&] { return !mapped(window); }, 5s))
        << "choosing Hide from the menu that the click opened did not hide the hosts window";
}

TEST_F(TrayKinds, WithoutANotificationAreaTheHostsWindowOpensTheTrayMenu)
{
    if (const std::string reason = prepare(WindowManager::None); !reason.empty())
        GTEST_SKIP() << reason;

    HostProcess program = startProgram(noBus());
    const std::string window = hostsWindow();
    ASSERT_FALSE(window.empty()) << "no Net Hosts window; the program wrote:\n" << program.output();

    // Once the program has heard itself, its own name is a line of the list to click on.
    const int emptyHeight = height(window);
    ASSERT_TRUE(waitFor([&] { return height(window) > emptyHeight; }, 8s))
        << "the program never listed itself";
    x11("xdotool mousemove --window " + window + " 20 " + std::to_string(height(window) - 8) +
        " click 3");
    std::this_thread::sleep_for(500ms);
    screenshot("tray-menu");
    // From the bottom of the menu: "Exit".
    x11("xdotool key Up Return");
    EXPECT_EQ(program.wait(5000), 0) << "Exit from the hosts window's menu did not end the program";
}

} // namespace
