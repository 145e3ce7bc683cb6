// A program started before the desktop's panel, as one started at login may be: it finds no
// notification area and falls back to the hosts window's own menu. When a notification area
// appears later, the icon appears in it and opens the tray menu.
#include <gtest/gtest.h>

#include <signal.h>

#include <QMenu>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/tray_icon.h"
#include "support/child_process.h"
#include "support/config_home.h"
#include "support/desktop_windows.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/temporary_folder.h"
#include "support/virtual_desktop.h"

namespace {

using inprocess::onGui;

TEST(LateNotificationArea, TheIconAppearsWhenANotificationAreaComesAfterStartUp)
{
    VirtualDesktop desktop(VirtualDesktop::WindowManager::None);
    if (!desktop.failure().empty())
        GTEST_SKIP() << desktop.failure();
    ConfigHome home;
    const std::filesystem::path folder = makeTemporaryFolder("quillmere-late-panel");
    pid_t panel = -1;
    const int exitCode = inprocess::runWithoutNetwork([&] {
        ASSERT_FALSE(onGui([] { return trayIconAdded; })) << "start-up found a notification area";
        EXPECT_TRUE(trayIconWindows().empty());

        // The desktop's panel starts, with its notification area.
        panel = startProgram({"icewm"}, folder / "window-manager.log");
        ASSERT_TRUE(waitFor([] { return trayIconWindows().size() == 1; }, std::chrono::seconds(20)))
            << "the icon did not appear in the notification area";

        commandOutput("xdotool mousemove --window " + trayIconWindows().front() + " 8 8 click 1");
        QMenu* menu = popupmenus::waitForPopup();
        ASSERT_NE(menu, nullptr) << "a click on the icon opened no menu";
        popupmenus::click(menu, "Exit");
        EXPECT_TRUE(inprocess::waitUntil(inprocess::programEnded));
        EXPECT_TRUE(waitFor([] { return trayIconWindows().empty(); })) << "the icon stayed";
    });
    EXPECT_EQ(exitCode, 0);
    stopProgram(panel, SIGTERM);
    std::filesystem::remove_all(folder);
}

} // namespace
