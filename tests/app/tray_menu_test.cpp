// The tray menu in the running program: its entries and marks, the interface items, how it
// opens, and Exit.
#include <gtest/gtest.h>

#include <QCursor>
#include <QMenu>

#include <string>
#include <vector>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/message_box_watch.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/shown_boxes.h"
#include "support/table_rows.h"
#include "support/test_peer.h"
#include "support/tray_entries.h"

namespace {

using inprocess::onGui;

// The program's host on both bridges, with a second address on the first: the first two
// items are reached over the first bridge, the third over the second.
const std::vector<std::string> LOCAL_ADDRESSES = {"198.18.0.1", "198.18.0.101", "198.19.0.1"};

bool checked(HMENU menu, UINT item, UINT by)
{
    return onGui([&] { return (GetMenuState(menu, item, by) & MF_CHECKED) != 0; });
}

std::vector<bool> radioMarks()
{
    return onGui([] {
        std::vector<bool> marks;
        for (int item = 0; item < GetMenuItemCount(interfaceMenu); ++item)
            marks.push_back((GetMenuState(interfaceMenu, item, MF_BYPOSITION) & MF_CHECKED) != 0);
        return marks;
    });
}

QMenu* openTrayMenuAt(QPoint cursor, UINT button = WM_LBUTTONDOWN)
{
    onGui([&] {
        QCursor::setPos(cursor);
        PostMessageA(hostsWindow, WM_TRAY_NOTIFY, TRAY_ICON_ID, button);
    });
    return popupmenus::waitForPopup();
}

TEST(TrayMenu, HasSevenEntriesWithTheInterfaceSubmenuThird)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  EXPECT_EQ(onGui([] { return GetMenuItemCount(trayMenu); }), 7);
                  for (int position = 0; position < 7; ++position)
                      EXPECT_EQ(inprocess::menuText(trayMenu, position), TRAY_ENTRIES[position]);
                  EXPECT_EQ(onGui([] { return GetSubMenu(trayMenu, 2); }),
                            onGui([] { return interfaceMenu; }));
                  EXPECT_NE(
                      onGui([] { return GetMenuState(trayMenu, 5, MF_BYPOSITION) & MF_SEPARATOR; }),
                      0u);
                  EXPECT_EQ(onGui([] { return GetMenuItemCount(interfaceMenu); }), 1)
                      << "no local address: one \"No network\" item";
              }),
              0);
}

struct IconButton {
    const char* label;
    UINT message;
};

void PrintTo(const IconButton& row, std::ostream* out)
{
    *out << row.label;
}

const IconButton ICON_BUTTONS[] = {{"Left", WM_LBUTTONDOWN}, {"Right", WM_RBUTTONDOWN}};

class TrayIconButton : public testing::TestWithParam<IconButton> { };

// Either button opens the menu; the shown hosts window is brought to the foreground first, so
// that the menu takes the keys, and Escape closes it without a command.
TEST_P(TrayIconButton, OpensTheMenuRightAlignedAtTheCursorInTheForeground)
{
    ConfigHome home;
    EXPECT_EQ(
        inprocess::runWithoutNetwork([] {
            QPoint cursor(600, 200);
            QMenu* menu = openTrayMenuAt(cursor, GetParam().message);
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(popupmenus::entries(menu), TRAY_ENTRIES);
            QRect frame = popupmenus::geometry(menu);
            EXPECT_EQ(frame.x() + frame.width(), cursor.x()) << "top right corner at the cursor";
            EXPECT_EQ(frame.y(), cursor.y());
            EXPECT_TRUE(inprocess::waitUntil([] { return GetForegroundWindow() == hostsWindow; }))
                << "the hosts window is not in the foreground";
            popupmenus::dismiss(menu);
            EXPECT_TRUE(
                inprocess::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
            EXPECT_FALSE(onGui([] { return hideHostsWindow != 0 || playWaveOnRing != 0; }))
                << "Escape chose an item";
        }),
        0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, TrayIconButton, testing::ValuesIn(ICON_BUTTONS),
                         rowLabel<IconButton>);

TEST(TrayMenu, OtherMouseEventsOverTheIconDoNothing)
{
    ConfigHome home;
    EXPECT_EQ(
        inprocess::runWithoutNetwork([] {
            for (UINT mouse : {WM_RBUTTONUP, WM_LBUTTONUP, WM_MOUSEMOVE, WM_LBUTTONDBLCLK}) {
                LRESULT result = onGui(
                    [&] { return SendMessageA(hostsWindow, WM_TRAY_NOTIFY, TRAY_ICON_ID, mouse); });
                EXPECT_EQ(result, 0);
            }
            onGui([] { PostMessageA(hostsWindow, WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_MOUSEMOVE); });
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(popupmenus::popupOpen());
        }),
        0);
}

struct Toggle {
    const char* label;
    WORD id;
    const char* entry;
    std::int32_t* flag;
};

void PrintTo(const Toggle& row, std::ostream* out)
{
    *out << row.label;
}

const Toggle TOGGLES[] = {
    {"PlayWave", IDM_PLAY_WAVE, "Play wave on ring", &playWaveOnRing},
    {"HideHosts", IDM_HIDE_HOSTS, "Hide hosts window", &hideHostsWindow},
};

class TrayToggle : public testing::TestWithParam<Toggle> { };

TEST_P(TrayToggle, EachChoiceFlipsTheSettingAndItsMark)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  const Toggle& toggle = GetParam();
                  for (std::int32_t expected : {1, 0, 1, 0}) {
                      QMenu* menu = openTrayMenuAt(QPoint(600, 200));
                      ASSERT_NE(menu, nullptr);
                      popupmenus::click(menu, toggle.entry);
                      ASSERT_TRUE(inprocess::waitUntil([&] { return *toggle.flag == expected; }));
                      EXPECT_EQ(checked(onGui([] { return trayMenu; }), toggle.id, MF_BYCOMMAND),
                                expected != 0);
                  }
              }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Settings, TrayToggle, testing::ValuesIn(TOGGLES), rowLabel<Toggle>);

// A value other than 1 read from the file counts as set, and one choice clears it.
TEST(TrayToggle, ClearsAnyNonZeroValueFromTheFile)
{
    ConfigHome home;
    home.write(PREFERENCES_FILE, "[Notify]\nPlay Wave=6\n");
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  EXPECT_TRUE(checked(onGui([] { return trayMenu; }), IDM_PLAY_WAVE, MF_BYCOMMAND));
                  EXPECT_EQ(inprocess::command(IDM_PLAY_WAVE), 1);
                  EXPECT_EQ(onGui([] { return playWaveOnRing; }), 0);
                  EXPECT_FALSE(
                      checked(onGui([] { return trayMenu; }), IDM_PLAY_WAVE, MF_BYCOMMAND));
              }),
              0);
}

TEST(Exit, EndsWithZeroAndLeavesUnsavedChangesOutOfTheFile)
{
    const std::string saved = "[Host Window]\nX=10\nY=20\nHide=0\n[Notify]\nPlay Wave=0\n";
    ConfigHome home;
    home.write(PREFERENCES_FILE, saved);
    int exitCode = inprocess::runWithoutNetwork([] {
        EXPECT_EQ(inprocess::command(IDM_PLAY_WAVE), 1);
        QMenu* menu = openTrayMenuAt(QPoint(600, 200));
        ASSERT_NE(menu, nullptr);
        popupmenus::click(menu, "Exit");
        EXPECT_TRUE(inprocess::waitUntil(inprocess::programEnded)) << "Exit ended the program";
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(home.read(PREFERENCES_FILE), saved);
}

class InterfaceItems : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TEST_NETWORK(hosts.net);
        hosts.changeProgramAddress("addr add " + LOCAL_ADDRESSES[1] + "/24 dev eth0");
        // The endpoint learns its addresses once, when it is made.
        becomeHost(hosts.net, 1);
    }
    ProgramAndPeer hosts{"12"};
    ConfigHome home;
};

// Whether the program now reads what is sent to the address: a presence to it lists a host.
bool readsAt(const TestPeer& peer, const std::string& address, const std::string& name)
{
    deliverToProgram(peer, address, datagram(DG_PRESENCE, name));
    return onGui([&] { return hostTable.contains(name.c_str()); });
}

TEST_F(InterfaceItems, OneItemPerAddressAndTheFirstMarked)
{
    EXPECT_EQ(inprocess::runStarted([] {
                  ASSERT_EQ(onGui([] { return GetMenuItemCount(interfaceMenu); }), 3);
                  for (int item = 0; item < 3; ++item) {
                      EXPECT_EQ(inprocess::menuText(interfaceMenu, item), LOCAL_ADDRESSES[item]);
                      EXPECT_EQ(onGui([&] { return GetMenuItemID(interfaceMenu, item); }),
                                static_cast<UINT>(IDM_INTERFACE_FIRST + item));
                  }
                  EXPECT_EQ(radioMarks(), (std::vector<bool>{true, false, false}));
              }),
              0);
}

TEST_F(InterfaceItems, ChoosingAnItemRebindsAndMovesTheMark)
{
    const TestPeer& peer = *hosts.peer;
    EXPECT_EQ(inprocess::runStarted([&] {
                  EXPECT_TRUE(readsAt(peer, LOCAL_ADDRESSES[0], "via-first"));
                  EXPECT_EQ(inprocess::command(IDM_INTERFACE_FIRST + 1), 1);
                  EXPECT_EQ(radioMarks(), (std::vector<bool>{false, true, false}));
                  peer.sendTo(LOCAL_ADDRESSES[0], datagram(DG_PRESENCE, "via-old"));
                  EXPECT_TRUE(readsAt(peer, LOCAL_ADDRESSES[1], "via-second"));
                  EXPECT_FALSE(onGui([] { return hostTable.contains("via-old"); }));

                  EXPECT_EQ(inprocess::command(IDM_INTERFACE_FIRST + 1), 1)
                      << "the marked item again";
                  EXPECT_EQ(radioMarks(), (std::vector<bool>{false, true, false}));
                  EXPECT_TRUE(readsAt(peer, LOCAL_ADDRESSES[1], "after-rebind"));
              }),
              0);
}

TEST_F(InterfaceItems, FailedBindingShowsOneBoxAndTheMarkStillMoves)
{
    const TestPeer& peer = *hosts.peer;
    MessageBoxWatch boxes;
    const std::vector<std::string> oneBindingFailure = {
        "Initialization Error: Socket binding failed!"};
    EXPECT_EQ(inprocess::runStarted([&] {
                  hosts.changeProgramAddress("addr del " + LOCAL_ADDRESSES[2] + "/24 dev eth1");
                  EXPECT_EQ(inprocess::command(IDM_INTERFACE_FIRST + 2), 1);
                  EXPECT_EQ(shownBoxes(boxes), oneBindingFailure);
                  EXPECT_EQ(radioMarks(), (std::vector<bool>{false, false, true}));

                  EXPECT_EQ(inprocess::command(IDM_INTERFACE_FIRST), 1)
                      << "another address can be chosen";
                  EXPECT_EQ(radioMarks(), (std::vector<bool>{true, false, false}));
                  EXPECT_TRUE(readsAt(peer, LOCAL_ADDRESSES[0], "back-on-first"));
                  EXPECT_EQ(shownBoxes(boxes), oneBindingFailure) << "one box only";
              }),
              0);
}

} // namespace
