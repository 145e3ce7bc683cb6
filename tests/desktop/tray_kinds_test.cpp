// The tray menu on the three kinds of desktop a Linux user may have: a StatusNotifier host on
// the session bus, an XEmbed notification area, and neither. In each, the real program runs in
// a test host on a display of the test's own, and a screenshot of the open menu is kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temporary_folder.h"
#include "support/test_network.h"
#include "support/desktop_windows.h"
#include "support/virtual_desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileText(const fs::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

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
        if (watcherPid == -1 || !waitFor([&] { return fileText(watcherLog).find("ready") != std::string::npos; }))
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

class TrayKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTemporaryFolder("quillmere-tray");
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "runtime");
        fs::permissions(folder / "runtime", fs::perms::owner_all);
        screenshots = fs::path(std::getenv("QUILLMERE_BINARY_DIR")) / "desktop-screenshots" /
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(screenshots);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Makes the test host and the desktop; why they cannot be had, or empty.
    std::string prepare(VirtualDesktop::WindowManager windowManager)
    {
        net.emplace(std::vector<TestHost>{{"TRAYHOST"}});
        if (!net->ready())
            return net->skipReason();
        desktop.emplace(windowManager);
        return desktop->failure();
    }

    // A session bus address at which nobody listens.
    std::string noBus() const { return "unix:path=" + (folder / "no-bus").string(); }

    // The program in host 1 on the test's desktop, with a bus address that may lead nowhere.
    HostProcess startProgram(const std::string& busAddress)
    {
        return net->start(1, {std::getenv("QUILLMERE_PROGRAM")},
                         {"DBUS_SESSION_BUS_ADDRESS=" + busAddress,
                          "XDG_CONFIG_HOME=" + (folder / "config").string(),
                          "XDG_RUNTIME_DIR=" + (folder / "runtime").string()});
    }

    static std::string x11(const std::string& command) { return commandOutput(command + " 2>/dev/null"); }
    static std::string hostsWindow()
    {
        std::string window;
        waitFor([&] {
            auto windows = windowsTitled("Net Hosts");
            window = windows.empty() ? "" : windows.front();
            return !window.empty() && mapped(window);
        }, 20s);
        return window;
    }
    static bool mapped(const std::string& window)
    {
        return x11("xwininfo -id " + window).find("IsViewable") != std::string::npos;
    }
    static int height(const std::string& window)
    {
        const std::string info = x11("xwininfo -id " + window);
        const std::size_t at = info.find("Height:");
        return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 7);
    }
    void screenshot(const std::string& name)
    {
        x11("import -window root " + (screenshots / (name + ".png")).string());
        EXPECT_TRUE(fs::exists(screenshots / (name + ".png"))) << "no screenshot " << name;
    }
    // Picks the menu's second entry, "Hide hosts window", with the keyboard.
    static void chooseHide() { x11("xdotool key Down Down Return"); }

    fs::path folder;
    fs::path screenshots;
    std::optional<TestNetwork> net;
    std::optional<VirtualDesktop> desktop;
};

TEST_F(TrayKinds, StatusNotifierHostShowsTheTipAndActivationOpensTheTrayMenu)
{
    if (const std::string reason = prepare(VirtualDesktop::WindowManager::None); !reason.empty())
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
    if (const std::string reason = prepare(VirtualDesktop::WindowManager::Icewm); !reason.empty())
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
    if (const std::string reason = prepare(VirtualDesktop::WindowManager::None); !reason.empty())
        GTEST_SKIP() << reason;

    HostProcess program = startProgram(noBus());
    const std::string window = hostsWindow();
    ASSERT_FALSE(window.empty()) << "no Net Hosts window; the program wrote:\n" << program.output();

    // Once the program has heard itself, its own name is a line of the list to click on.
    const int emptyHeight = height(window);
    ASSERT_TRUE(waitFor([&] { return height(window) > emptyHeight; }, 8s))
        << "the program never listed itself";
    x11("xdotool mousemove --window " + window + " 20 " +
                std::to_string(height(window) - 8) + " click 3");
    std::this_thread::sleep_for(500ms);
    screenshot("tray-menu");
    // From the bottom of the menu: "Exit".
    x11("xdotool key Up Return");
    EXPECT_EQ(program.wait(5000), 0) << "Exit from the hosts window's menu did not end the program";
}

}  // namespace
