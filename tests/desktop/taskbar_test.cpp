// The hosts window is a tool window: like on Windows, the desktop's task bar shows no entry
// for it, also after it was hidden and shown again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/desktop_program.h"
#include "support/waiting.h"

namespace {

class Taskbar : public DesktopProgram {
protected:
    bool skipsTaskbar(const DesktopWindow& window) const
    {
        return desktop->property(window.id, "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR") !=
            std::string::npos;
    }
};

TEST_F(Taskbar, HasNoEntryForTheHostsWindow)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;

    startProgram();
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window) << "no Net Hosts window; the program wrote:\n" << program.output();
    EXPECT_TRUE(skipsTaskbar(*window));
    screenshot("desktop");

    // "Hide hosts window" twice, from the tray menu.
    for (int choice = 0; choice < 2; ++choice) {
        chooseTrayItem(HIDE_HOSTS_WINDOW);
        ASSERT_TRUE(
            waitFor([&] { return mapped(*window) == (choice == 1); }, std::chrono::seconds(5)));
    }
    EXPECT_TRUE(skipsTaskbar(*window)) << "shown again, the hosts window got a task bar entry";
}

} // namespace
