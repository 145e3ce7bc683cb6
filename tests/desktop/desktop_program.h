// The real program in a test host, on a desktop of the test's own, as a person would meet it:
// windows read back from the X server, screenshots kept in the build tree.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/desktop_windows.h"
#include "support/temporary_folder.h"
#include "support/test_network.h"
#include "support/virtual_desktop.h"

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The standard output of an X client run against the test's desktop.
inline std::string x11(const std::string& command)
{
    return commandOutput(command + " 2>/dev/null");
}

class DesktopProgram : public ::testing::Test {
protected:
    using WindowManager = VirtualDesktop::WindowManager;

    void SetUp() override
    {
        folder = makeTemporaryFolder("quillmere-desktop-program");
        std::filesystem::create_directories(folder / "config");
        std::filesystem::create_directories(folder / "runtime");
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
        screenshots = std::filesystem::path(std::getenv("QUILLMERE_BINARY_DIR")) /
            "desktop-screenshots" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(screenshots);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Makes the test host and the desktop; why they cannot be had, or empty.
    std::string prepare(WindowManager windowManager)
    {
        net.emplace(std::vector<TestHost>{{"DESKHOST"}});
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

    static std::string hostsWindow()
    {
        std::string window;
        waitFor(
            [&] {
                auto windows = windowsTitled("Net Hosts");
                window = windows.empty() ? "" : windows.front();
                return !window.empty() && mapped(window);
            },
            std::chrono::seconds(20));
        return window;
    }
    // The tray menu's entries by how many steps down from its top they are.
    static constexpr int HIDE_HOSTS_WINDOW = 2;
    static constexpr int SAVE_PREFERENCES = 4;

    // Opens the tray menu with a click on the icon and chooses the entry so many steps down.
    static void chooseTrayItem(int steps)
    {
        ASSERT_TRUE(waitFor([] { return trayIconWindows().size() == 1; })) << "no tray icon";
        x11("xdotool mousemove --window " + trayIconWindows().front() + " 8 8 click 1");
        // The menu takes keys only once it is open and has grabbed the keyboard.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::string keys;
        for (int step = 0; step < steps; ++step)
            keys += " Down";
        x11("xdotool key" + keys + " Return");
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
        EXPECT_TRUE(std::filesystem::exists(screenshots / (name + ".png")))
            << "no screenshot " << name;
    }

    std::filesystem::path folder;
    std::filesystem::path screenshots;
    std::optional<TestNetwork> net;
    std::optional<VirtualDesktop> desktop;
};
