// The program on a desktop with a notification area (Xvfb with icewm): the icon, what the
// mouse does on it, the Hide setting, and the icon's end at Exit.
#include <gtest/gtest.h>

#include "startup_recorder.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/splash_panel.h"
#include "app/tray_icon.h"
#include "platform/qt/qt_application.h"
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

bool waitForIconCount(const TestDesktop& desktop, std::size_t count)
{
    return waitFor([&] { return desktop.trayIcons().size() == count; }, std::chrono::seconds(5));
}

bool visible(HWND window)
{
    return onGui([&] { return IsWindowVisible(window) != 0; });
}

// The process's Qt application, made after the desktop, shows on it.
class NotificationArea : public testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.ready())
            GTEST_SKIP() << desktop.skipReason();
    }
    TestDesktop desktop;
    ConfigHome home;
};

TEST_F(NotificationArea, IconShowsFromStartUpAndGoesAtExit)
{
    int exitCode = inprocess::runWithoutNetwork([&] {
        EXPECT_TRUE(onGui([] { return trayIconAdded; }));
        EXPECT_TRUE(waitForIconCount(desktop, 1)) << "one icon in the notification area";
        EXPECT_EQ(
            onGui([] {
                QList<QSystemTrayIcon*> icons = qtApplication().findChildren<QSystemTrayIcon*>();
                return icons.size() == 1 ? icons.front()->toolTip().toStdString() : std::string();
            }),
            "Quillmere II");
        inprocess::postCommand(IDM_EXIT);
        EXPECT_TRUE(inprocess::waitUntil(inprocess::programEnded));
        EXPECT_TRUE(waitForIconCount(desktop, 0)) << "the icon went with Exit";
    });
    EXPECT_EQ(exitCode, 0);
}

// Either button opens the menu, as people expect of a notification icon on every desktop.
TEST_F(NotificationArea, EitherButtonOnTheIconOpensTheTrayMenu)
{
    EXPECT_EQ(inprocess::runWithoutNetwork([&] {
                  ASSERT_TRUE(waitForIconCount(desktop, 1));
                  const DesktopWindow icon = desktop.trayIcons().front();
                  desktop.click(icon, ICON_SPOT, ICON_SPOT, 3);
                  QMenu* rightMenu = popupmenus::waitForPopup();
                  ASSERT_NE(rightMenu, nullptr) << "the right button opens no menu";
                  EXPECT_EQ(popupmenus::entries(rightMenu).size(), 7u);
                  popupmenus::dismiss(rightMenu);
                  ASSERT_TRUE(inprocess::waitUntil(
                      [] { return QApplication::activePopupWidget() == nullptr; }));
                  desktop.click(icon, ICON_SPOT, ICON_SPOT, 1);
                  QMenu* menu = popupmenus::waitForPopup();
                  ASSERT_NE(menu, nullptr);
                  EXPECT_EQ(popupmenus::entries(menu).size(), 7u);
                  popupmenus::click(menu, "About...");
                  EXPECT_TRUE(inprocess::waitUntil([] { return splashPanel != nullptr; }));
              }),
              0);
}

TEST_F(NotificationArea, HideKeepsTheHostsWindowHiddenFromTheStart)
{
    home.write(PREFERENCES_FILE, "[Host Window]\nHide=1\n");
    StartupRecorder recorder;
    EXPECT_EQ(inprocess::runWithoutNetwork([&] {
                  HWND window = onGui([] { return hostsWindow; });
                  EXPECT_FALSE(visible(window));
                  EXPECT_TRUE(onGui([] {
                      return (GetMenuState(trayMenu, IDM_HIDE_HOSTS, MF_BYCOMMAND) & MF_CHECKED) !=
                          0;
                  }));
                  EXPECT_EQ(inprocess::command(IDM_HIDE_HOSTS), 0);
                  EXPECT_TRUE(visible(window));
                  EXPECT_EQ(inprocess::command(IDM_HIDE_HOSTS), 0);
                  EXPECT_FALSE(visible(window));
              }),
              0);
    EXPECT_EQ(std::count(recorder.seen.begin(), recorder.seen.end(), "hosts window shown"), 1)
        << "shown only by the user's choice";
}

} // namespace
