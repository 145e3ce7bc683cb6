// A program started before the desktop's panel, as one started at login may be: it finds no
// notification area and falls back to the hosts window's own menu. When a notification area
// appears later, the icon appears in it and opens the tray menu, and the hide setting works
// from then on.
#include <gtest/gtest.h>

#include <QMenu>

#include <chrono>

#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "res/resource_ids.h"
#include "support/child_process.h"
#include "support/config_home.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/test_desktop.h"
#include "support/waiting.h"

namespace {

using inprocess::onGui;

// Where a click on the icon lands, from its corner.
constexpr int ICON_SPOT = 8;

TEST(LateNotificationArea, TheIconAppearsWhenANotificationAreaComesAfterStartUp)
{
    TestDesktop desktop(TestDesktop::WindowManager::None);
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    ConfigHome home;
    const int exitCode = inprocess::runWithoutNetwork([&] {
        ASSERT_FALSE(onGui([] { return trayIconAdded; })) << "start-up found a notification area";
        EXPECT_TRUE(desktop.trayIcons().empty());

        // The desktop's panel starts, with its notification area.
        ASSERT_TRUE(desktop.startWindowManager()) << desktop.skipReason();
        ASSERT_TRUE(
            waitFor([&] { return desktop.trayIcons().size() == 1; }, std::chrono::seconds(20)))
            << "the icon did not appear in the notification area";
        EXPECT_TRUE(inprocess::waitUntil([] { return trayIconAdded != FALSE; }))
            << "the program was not told of the icon";

        desktop.click(desktop.trayIcons().front(), ICON_SPOT, ICON_SPOT);
        QMenu* menu = popupmenus::waitForPopup();
        ASSERT_NE(menu, nullptr) << "a click on the icon opened no menu";
        popupmenus::click(menu, "Exit");
        EXPECT_TRUE(inprocess::waitUntil(inprocess::programEnded));
        EXPECT_TRUE(waitFor([&] { return desktop.trayIcons().empty(); })) << "the icon stayed";
    });
    EXPECT_EQ(exitCode, 0);
}

// Asked on the GUI thread, as waitUntil asks.
bool hostsWindowVisible()
{
    return IsWindowVisible(hostsWindow) != 0;
}

// Hide was saved; the window stays shown while nothing could bring it back, and goes once the
// icon can. From then on the tray menu's Hide shows and hides it.
TEST(LateNotificationArea, TheSavedHideTakesEffectWhenTheIconComesAndWorksFromThenOn)
{
    TestDesktop desktop(TestDesktop::WindowManager::None);
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    ConfigHome home;
    home.write(PREFERENCES_FILE, "[Host Window]\nHide=1\n");
    const int exitCode = inprocess::runWithoutNetwork([&] {
        EXPECT_TRUE(onGui(hostsWindowVisible)) << "hidden with no icon to bring it back";

        ASSERT_TRUE(desktop.startWindowManager()) << desktop.skipReason();
        ASSERT_TRUE(
            waitFor([&] { return desktop.trayIcons().size() == 1; }, std::chrono::seconds(20)))
            << "the icon did not appear in the notification area";
        EXPECT_TRUE(inprocess::waitUntil([] { return !hostsWindowVisible(); }))
            << "the saved Hide did not take effect once the icon was there";

        for (const bool shownAfter : {true, false}) {
            desktop.click(desktop.trayIcons().front(), ICON_SPOT, ICON_SPOT);
            QMenu* menu = popupmenus::waitForPopup();
            ASSERT_NE(menu, nullptr) << "a click on the icon opened no menu";
            popupmenus::click(menu, "Hide hosts window");
            EXPECT_TRUE(inprocess::waitUntil([&] { return hostsWindowVisible() == shownAfter; }))
                << "Hide hosts window did not " << (shownAfter ? "show" : "hide") << " it";
        }
        inprocess::postCommand(IDM_EXIT);
        EXPECT_TRUE(inprocess::waitUntil(inprocess::programEnded));
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
