// The tray menu within the keyboard's reach: the Menu key and Shift+F10 in the hosts window
// open it at the window, with or without a notification area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "platform/user/window_object.h"
#include "support/config_home.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/test_desktop.h"
#include "support/tray_entries.h"

namespace {

using inprocess::onGui;

struct MenuKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const MenuKey menuKeys[] = {
    {"Menu", Qt::Key_Menu, Qt::NoModifier},
    {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
};

// The menu's frame may sit a style's margin off the point it was opened at.
constexpr int CORNER_SLACK = 4;

// Presses each key in the hosts list, where the keyboard is in the hosts window, and checks
// that the tray menu opens at the window's corner.
void eachKeyOpensTheTrayMenuAtTheWindow()
{
    for (const MenuKey& key : menuKeys) {
        onGui([&] { QTest::keyClick(findWindow(hostsListBox)->widget, key.key, key.modifiers); });
        QMenu* menu = popupmenus::waitForPopup();
        ASSERT_NE(menu, nullptr) << key.name << " opened no menu";
        EXPECT_EQ(popupmenus::entries(menu), TRAY_ENTRIES) << key.name;
        const RECT frame = onGui([] {
            RECT rect{};
            GetWindowRect(hostsWindow, &rect);
            return rect;
        });
        const QRect shown = popupmenus::geometry(menu);
        EXPECT_LE(std::abs(shown.left() - frame.left), CORNER_SLACK) << key.name;
        EXPECT_LE(std::abs(shown.top() - frame.top), CORNER_SLACK) << key.name;
        popupmenus::dismiss(menu);
        EXPECT_TRUE(
            inprocess::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

TEST(KeyboardReach, MenuKeysOpenTheTrayMenuWithoutANotificationArea)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  ASSERT_FALSE(onGui([] { return trayIconAdded; }));
                  eachKeyOpensTheTrayMenuAtTheWindow();
              }),
              0);
}

TEST(KeyboardReach, MenuKeysOpenTheTrayMenuBesideANotificationArea)
{
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  ASSERT_TRUE(onGui([] { return trayIconAdded; }));
                  eachKeyOpensTheTrayMenuAtTheWindow();
              }),
              0);
}

} // namespace
