// Start-up in the running program: what the user finds once the message loop runs.
#include <gtest/gtest.h>

#include "startup_recorder.h"

#include <string>
#include <vector>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/splash_panel.h"
#include "app/tray_icon.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/program_in_process.h"
#include "support/table_rows.h"

namespace {

using inprocess::onGui;

bool checked(UINT item)
{
    return onGui([&] { return (GetMenuState(trayMenu, item, MF_BYCOMMAND) & MF_CHECKED) != 0; });
}

TEST(Startup, SplashShowsEachStageInOrderAndTheHostsWindowComesLast)
{
    ConfigHome home;
    StartupRecorder recorder;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {}), 0);
    std::vector<std::string> expected = {"status Initializing controls...",
                                         "status Loading preferences...",
                                         "status Initializing network...",
                                         "status Creating host window...",
                                         "status Starting net and waiting for hosts...",
                                         "hosts window shown"};
    EXPECT_EQ(recorder.seen, expected);
}

TEST(Startup, WithoutPreferencesTheWindowStandsAtTheOriginShownAndNothingIsChecked)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  RECT window = onGui([] {
                      RECT rect{};
                      GetWindowRect(hostsWindow, &rect);
                      return rect;
                  });
                  EXPECT_EQ(window.left, 0);
                  EXPECT_EQ(window.top, 0);
                  EXPECT_TRUE(onGui([] { return IsWindowVisible(hostsWindow); }));
                  EXPECT_FALSE(checked(IDM_PLAY_WAVE));
                  EXPECT_FALSE(checked(IDM_HIDE_HOSTS));
                  char caption[80] = "";
                  onGui([&] { GetWindowTextA(hostsWindow, caption, sizeof(caption)); });
                  EXPECT_STREQ(caption, "Net Hosts");
              }),
              0);
    EXPECT_EQ(home.read(PREFERENCES_FILE), "<missing>")
        << "nothing is saved without Save preferences";
}

// The classes and windows that start-up makes, as the windowing layer keeps them.
TEST(Startup, WindowsHaveTheirClassesAndOwners)
{
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  onGui([] {
                      Window* owner = findWindow(ownerWindow);
                      ASSERT_NE(owner, nullptr);
                      EXPECT_EQ(owner->windowClass->name, "Quillmere");
                      EXPECT_EQ(owner->style, WS_OVERLAPPEDWINDOW);
                      EXPECT_FALSE(IsWindowVisible(ownerWindow)) << "the owner is never shown";

                      Window* hosts = findWindow(hostsWindow);
                      ASSERT_NE(hosts, nullptr);
                      EXPECT_EQ(hosts->windowClass->name, "Hosts Window");
                      EXPECT_EQ(hosts->windowClass->procedure, &hostsWindowProc);
                      EXPECT_EQ(hosts->windowClass->windowExtraBytes, DLGWINDOWEXTRA);
                      EXPECT_NE(hosts->windowClass->icon, nullptr);
                      EXPECT_NE(hosts->windowClass->smallIcon, nullptr);
                      EXPECT_EQ(hosts->owner, ownerWindow);

                      Window* splash = findWindow(splashPanel);
                      ASSERT_NE(splash, nullptr);
                      EXPECT_EQ(splash->owner, ownerWindow);
                      Window* list = findWindow(hostsListBox);
                      ASSERT_NE(list, nullptr);
                      EXPECT_EQ(list->parent, hostsWindow);
                      EXPECT_EQ(list->id, IDC_LIST);
                  });
              }),
              0);
}

struct PlayWavePreference {
    const char* label;
    const char* file;
    bool checked;
};

void PrintTo(const PlayWavePreference& row, std::ostream* out)
{
    *out << row.label;
}

const PlayWavePreference PLAY_WAVE_PREFERENCES[] = {
    {"Missing", "[Host Window]\nX=0\n", false},
    {"Zero", "[Notify]\nPlay Wave=0\n", false},
    {"One", "[Notify]\nPlay Wave=1\n", true},
};

class PlayWaveMark : public testing::TestWithParam<PlayWavePreference> { };

TEST_P(PlayWaveMark, FollowsTheLoadedPreferenceFromTheStart)
{
    ConfigHome home;
    home.write(PREFERENCES_FILE, GetParam().file);
    EXPECT_EQ(
        inprocess::runWithoutNetwork([] { EXPECT_EQ(checked(IDM_PLAY_WAVE), GetParam().checked); }),
        0);
}

INSTANTIATE_TEST_SUITE_P(Files, PlayWaveMark, testing::ValuesIn(PLAY_WAVE_PREFERENCES),
                         rowLabel<PlayWavePreference>);

// Without a notification area nothing could bring a hidden window back, nor reach Exit: the
// setting is kept and checked, and the window stays shown.
TEST(Startup, HideWithoutANotificationAreaKeepsTheWindowShown)
{
    ConfigHome home;
    home.write(PREFERENCES_FILE, "[Host Window]\nHide=1\n");
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  ASSERT_FALSE(onGui([] { return trayIconAdded; }))
                      << "the offscreen desktop has no tray";
                  EXPECT_TRUE(checked(IDM_HIDE_HOSTS));
                  EXPECT_EQ(onGui([] { return hideHostsWindow; }), 1);
                  EXPECT_TRUE(onGui([] { return IsWindowVisible(hostsWindow); }));
              }),
              0);
}

} // namespace
