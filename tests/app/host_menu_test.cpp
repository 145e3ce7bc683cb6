// The host menu, opened by the user's selection in the hosts list, and the hosts window's
// own context menu where the desktop has no notification area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <string>
#include <thread>
#include <vector>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "net/network.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/hosts_list_clicks.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/table_rows.h"

namespace {

using inprocess::onGui;

constexpr char OTHER_HOST[] = "alpha";

QListWidget* hostsList()
{
    return widgetAs<QListWidget>(hostsListBox);
}

// Both hosts listed: this one, under the name its endpoint has, and another.
void listOwnAndOtherHost()
{
    onGui([] {
        hostTable.addOrUpdate(network.localName(), 0, tickCount);
        hostTable.addOrUpdate(OTHER_HOST, 0, tickCount);
        refillHostsList();
    });
}

bool grayed(UINT item)
{
    return onGui([&] { return (GetMenuState(hostMenu, item, MF_BYCOMMAND) & MF_GRAYED) != 0; });
}

struct Selection {
    const char* label;
    bool own;
    bool chatAndRingGrayed;
};

void PrintTo(const Selection& row, std::ostream* out)
{
    *out << row.label;
}

const Selection SELECTIONS[] = {
    {"OwnEntry", true, true},
    {"OtherHost", false, false},
};

class HostMenu : public testing::TestWithParam<Selection> { };

TEST_P(HostMenu, OpensAtTheCursorForTheSelectedHost)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  const Selection& row = GetParam();
                  listOwnAndOtherHost();
                  std::string name = row.own ? network.localName() : OTHER_HOST;
                  clickHostsListLine(name);
                  QMenu* menu = popupmenus::waitForPopup();
                  ASSERT_NE(menu, nullptr) << "the selection opened the host menu";
                  EXPECT_EQ(onGui([] { return std::string(selectedHost); }), name);
                  EXPECT_EQ(popupmenus::entries(menu),
                            (std::vector<std::string>{"Chat", "Ring", "Info"}));
                  EXPECT_EQ(grayed(IDM_CHAT), row.chatAndRingGrayed);
                  EXPECT_EQ(grayed(IDM_RING), row.chatAndRingGrayed);
                  EXPECT_FALSE(grayed(IDM_INFO)) << "a host can ask itself for its report";
                  QPoint cursor = onGui([] { return QCursor::pos(); });
                  EXPECT_EQ(popupmenus::geometry(menu).topLeft(), cursor)
                      << "top left corner at the cursor";
                  popupmenus::dismiss(menu);
              }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Entries, HostMenu, testing::ValuesIn(SELECTIONS), rowLabel<Selection>);

TEST(HostMenuSelection, MadeByTheProgramOpensNoMenu)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  listOwnAndOtherHost();
                  onGui([] {
                      std::snprintf(selectedHost, sizeof(selectedHost), "%s", "earlier");
                      SendMessageA(hostsListBox, LB_SETCURSEL, 1, 0);
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  EXPECT_FALSE(popupmenus::popupOpen());
                  EXPECT_EQ(onGui([] { return std::string(selectedHost); }), "earlier");
              }),
              0);
}

// The offscreen desktop of the tests has no notification area, so the icon was not added.
TEST(NoNotificationArea, ContextMenuOfTheHostsWindowIsTheTrayMenu)
{
    ConfigHome home;
    EXPECT_EQ(
        inprocess::runWithoutNetwork([] {
            ASSERT_FALSE(onGui([] { return trayIconAdded; }));
            onGui([] {
                QWidget* viewport = hostsList()->viewport();
                QPoint at(5, 3);
                QCursor::setPos(viewport->mapToGlobal(at));
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
                QApplication::sendEvent(viewport, &click);
            });
            QMenu* menu = popupmenus::waitForPopup();
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(popupmenus::entries(menu),
                      (std::vector<std::string>{"Play wave on ring", "Hide hosts window",
                                                "Network Interface", "Save preferences", "About...",
                                                "", "Exit"}));
            popupmenus::click(menu, "Exit");
            EXPECT_TRUE(inprocess::waitUntil(inprocess::programEnded)) << "Exit is within reach";
        }),
        0);
}

} // namespace
