// The menus within the keyboard's reach: the Menu key and Shift+F10 in the hosts window open
// the tray menu at the window, with or without a notification area; a host selected with the
// keyboard gets its menu under its line; Escape closes every menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "platform/user/window_object.h"
#include "support/config_home.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/table_rows.h"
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

const std::vector<std::string> HOST_MENU_ENTRIES = {"Chat", "Ring", "Info"};

QListWidget* hostsList()
{
    return widgetAs<QListWidget>(hostsListBox);
}

// Three hosts listed, none of them this one, and the pointer well away from the window.
void listThreeHostsAwayFromThePointer()
{
    onGui([] {
        for (const char* name : {"alpha", "bravo", "charlie"})
            hostTable.addOrUpdate(name, 0, tickCount);
        refillHostsList();
        RECT frame{};
        GetWindowRect(hostsWindow, &frame);
        QCursor::setPos(frame.right + 200, frame.bottom + 200);
    });
}

void pressInHostsList(Qt::Key key, const QString& text = {})
{
    onGui([&] { QTest::keyClick(hostsList(), key, Qt::NoModifier); });
    if (!text.isEmpty())
        onGui([&] { QTest::keyClicks(hostsList(), text); });
}

// Escape reaches the menu that has the keyboard, as a key that the user presses does.
void pressInOpenMenu(Qt::Key key)
{
    onGui([&] { QTest::keyClick(QApplication::activePopupWidget(), key); });
}

bool menusClosed()
{
    return inprocess::waitUntil([] { return QApplication::activePopupWidget() == nullptr; });
}

struct KeySelection {
    const char* label;
    int startLine; // selected by the program beforehand, -1 for none
    Qt::Key key;   // Qt::Key_unknown: the text is typed instead
    const char* typed;
    int selectedLine;
};

void PrintTo(const KeySelection& row, std::ostream* out)
{
    *out << row.label;
}

const KeySelection KEY_SELECTIONS[] = {
    {"Down", 0, Qt::Key_Down, "", 1},
    {"Up", 2, Qt::Key_Up, "", 1},
    {"End", 0, Qt::Key_End, "", 2},
    {"Home", 2, Qt::Key_Home, "", 0},
    {"TypedLetter", -1, Qt::Key_unknown, "c", 2},
};

class KeyboardSelection : public testing::TestWithParam<KeySelection> { };

// The pointer rests far from the list, so a menu at the pointer would open away from the line
// the user is on.
TEST_P(KeyboardSelection, OpensTheHostMenuUnderTheSelectedLine)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  const KeySelection& row = GetParam();
                  listThreeHostsAwayFromThePointer();
                  onGui([&] {
                      SendMessageA(hostsListBox, LB_SETCURSEL, static_cast<WPARAM>(row.startLine),
                                   0);
                  });
                  if (row.key == Qt::Key_unknown)
                      onGui([&] { QTest::keyClicks(hostsList(), row.typed); });
                  else
                      pressInHostsList(row.key);
                  QMenu* menu = popupmenus::waitForPopup();
                  ASSERT_NE(menu, nullptr) << "the selection opened no menu";
                  EXPECT_EQ(popupmenus::entries(menu), HOST_MENU_ENTRIES);
                  EXPECT_EQ(onGui([] { return hostsList()->currentRow(); }), row.selectedLine);
                  const QRect line = onGui([&] {
                      QListWidget* list = hostsList();
                      QRect rect = list->visualItemRect(list->item(row.selectedLine));
                      return QRect(list->viewport()->mapToGlobal(rect.topLeft()), rect.size());
                  });
                  EXPECT_EQ(popupmenus::geometry(menu).topLeft(),
                            QPoint(line.left(), line.top() + line.height()))
                      << "the menu's top left corner is right under the line's";
                  pressInOpenMenu(Qt::Key_Escape);
                  EXPECT_TRUE(menusClosed()) << "Escape closed the host menu";
              }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardSelection, testing::ValuesIn(KEY_SELECTIONS),
                         rowLabel<KeySelection>);

// Each Escape closes the menu that is open on top: the interface submenu goes back to the tray
// menu, and the next Escape closes that too. The program's own addresses fill the submenu.
TEST(KeyboardReach, EscapeClosesTheTrayMenuAndTheInterfaceSubmenu)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    EXPECT_EQ(inprocess::runStarted([] {
                  onGui([] { QTest::keyClick(hostsList(), Qt::Key_Menu); });
                  QMenu* tray = popupmenus::waitForPopup();
                  ASSERT_NE(tray, nullptr);
                  ASSERT_EQ(popupmenus::entries(tray), TRAY_ENTRIES);
                  for (int step = 0; step < 3; ++step)
                      pressInOpenMenu(Qt::Key_Down);
                  pressInOpenMenu(Qt::Key_Right);
                  ASSERT_TRUE(inprocess::waitUntil([&] {
                      return QApplication::activePopupWidget() != tray;
                  })) << "Right opened the interface submenu";
                  QMenu* submenu = popupmenus::waitForPopup();
                  EXPECT_EQ(popupmenus::entries(submenu),
                            std::vector<std::string>{ProgramAndPeer::programAddress()});

                  pressInOpenMenu(Qt::Key_Escape);
                  EXPECT_TRUE(inprocess::waitUntil([&] {
                      return QApplication::activePopupWidget() == tray;
                  })) << "Escape went back from the submenu to the tray menu";
                  EXPECT_FALSE(onGui([&] { return submenu->isVisible(); }));
                  pressInOpenMenu(Qt::Key_Escape);
                  EXPECT_TRUE(menusClosed()) << "the second Escape closed the tray menu";
              }),
              0);
}

// The same with real keys on a desktop with a window manager, where the open menu grabs the
// keyboard: the host menu opens under the line that Down selected, and each Escape closes the
// menu on top.
TEST(KeyboardReach, RealKeysOpenTheHostMenuAtTheLineAndEscapeClosesEveryMenu)
{
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    const pid_t self = getpid();
    auto menusOpen = [&](std::size_t count) {
        return inprocess::waitUntil([&] { return desktop.menusOf(self).size() == count; });
    };
    EXPECT_EQ(
        inprocess::runStarted([&] {
            listThreeHostsAwayFromThePointer();
            std::vector<DesktopWindow> shown = desktop.windowsTitled("Net Hosts");
            ASSERT_EQ(shown.size(), 1u);
            desktop.pressKeysIn(shown.front(), {"Down"});
            std::optional<DesktopWindow> hostMenu = desktop.awaitMenu(self);
            ASSERT_TRUE(hostMenu) << "Down opened no menu";
            const RECT line = onGui([] {
                RECT rect{};
                SendMessageA(hostsListBox, LB_GETITEMRECT,
                             static_cast<WPARAM>(SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0)),
                             reinterpret_cast<LPARAM>(&rect));
                MapWindowPoints(hostsListBox, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
                return rect;
            });
            EXPECT_LE(std::abs(hostMenu->rect.x - line.left), CORNER_SLACK);
            EXPECT_LE(std::abs(hostMenu->rect.y - line.bottom), CORNER_SLACK);
            desktop.pressKeys({"Escape"});
            EXPECT_TRUE(menusOpen(0)) << "Escape closed the host menu";

            desktop.pressKeysIn(shown.front(), {"Menu"});
            ASSERT_TRUE(desktop.awaitMenu(self)) << "the Menu key opened no menu";
            desktop.pressKeys({"Down", "Down", "Down", "Right"});
            ASSERT_TRUE(menusOpen(2)) << "Right opened the interface submenu";
            desktop.pressKeys({"Escape"});
            EXPECT_TRUE(menusOpen(1)) << "Escape closed the submenu and kept the tray menu";
            desktop.pressKeys({"Escape"});
            EXPECT_TRUE(menusOpen(0)) << "the second Escape closed the tray menu";
        }),
        0);
}

} // namespace
