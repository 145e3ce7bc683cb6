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
#include <vector>

#include "support/child_process.h"
#include "support/program_instance.h"
#include "support/test_desktop.h"
#include "support/test_network.h"
#include "support/waiting.h"

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class DesktopProgram : public ::testing::Test {
protected:
    using WindowManager = TestDesktop::WindowManager;

    void SetUp() override
    {
        screenshots = std::filesystem::path(std::getenv("QUILLMERE_BINARY_DIR")) /
            "desktop-screenshots" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(screenshots);
    }

    // Makes the test host and the desktop; why they cannot be had, or empty.
    std::string prepare(WindowManager windowManager)
    {
        net.emplace(std::vector<TestHost>{{"DESKHOST"}});
        if (!net->ready())
            return net->skipReason();
        desktop.emplace(windowManager);
        return desktop->skipReason();
    }

    // The program in host 1 on the test's desktop, with no session bus or the one given.
    ProgramInstance& startProgram(const std::vector<std::string>& environment = {})
    {
        std::vector<std::string> variables = desktop->clientEnvironment();
        variables.insert(variables.end(), environment.begin(), environment.end());
        program.start(*net, variables);
        return program;
    }

    // The hosts window once it is shown; nothing when it never is.
    std::optional<DesktopWindow> hostsWindow() const
    {
        std::optional<DesktopWindow> window;
        waitFor(
            [&] {
                const std::vector<DesktopWindow> windows = desktop->windowsTitled("Net Hosts");
                window.reset();
                if (!windows.empty())
                    window = windows.front();
                return window && window->viewable;
            },
            std::chrono::seconds(20));
        return window && window->viewable ? window : std::nullopt;
    }
    // The window as it is now; an empty one when it has gone.
    DesktopWindow now(const DesktopWindow& window) const
    {
        return desktop->window(window.id).value_or(DesktopWindow{});
    }
    bool mapped(const DesktopWindow& window) const { return now(window).viewable; }
    // The program's menu once it shows; the test fails when it does not.
    std::optional<DesktopWindow> awaitMenu() const
    {
        std::optional<DesktopWindow> menu = desktop->awaitMenu(program.pid());
        EXPECT_TRUE(menu.has_value()) << "no menu showed";
        return menu;
    }

    // The tray menu's entries by how many steps down from its top they are.
    static constexpr int HIDE_HOSTS_WINDOW = 2;
    static constexpr int SAVE_PREFERENCES = 4;

    // Opens the tray menu with a click on the icon and chooses the entry so many steps down.
    void chooseTrayItem(int steps)
    {
        std::vector<DesktopWindow> icons;
        ASSERT_TRUE(waitFor([&] { return (icons = desktop->trayIcons()).size() == 1; }))
            << "no tray icon";
        desktop->click(icons.front(), TRAY_ICON_SPOT, TRAY_ICON_SPOT);
        // The menu takes keys only once it is open and has grabbed the keyboard.
        ASSERT_TRUE(awaitMenu().has_value());
        chooseMenuItem(std::vector<std::string>(steps, "Down"));
    }
    // Walks the open menu with the keys and chooses the item reached with Return.
    void chooseMenuItem(std::vector<std::string> keys)
    {
        keys.push_back("Return");
        desktop->pressKeys(keys);
    }
    void screenshot(const std::string& name)
    {
        const ScreenImage picture = desktop->screenshot(screenshots / (name + ".png"));
        EXPECT_FALSE(picture.empty()) << "no screenshot " << name;
    }

    // Where a click on an icon in the notification area lands, from the icon's corner.
    static constexpr int TRAY_ICON_SPOT = 8;

    std::filesystem::path screenshots;
    std::optional<TestNetwork> net;
    std::optional<TestDesktop> desktop;
    ProgramInstance program{"DESKHOST", 1};
};
