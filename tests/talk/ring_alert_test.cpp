// The ring alert's flashing of the ringer's entry and its showing of the hosts window. The
// sound is measured in ring_sound_test.cpp.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/conversation_support.h"
#include "talk/ring_alert.h"

namespace {

// The hosts list, sorted: ALPHA is entry 0, BRAVO 1, CHARLIE 2, DELTA 3, ECHO 4.
const QStringList LISTED = {"CHARLIE", "ALPHA", "BRAVO", "ECHO", "DELTA"};
constexpr int BRAVO_ENTRY = 1;

// The hosts list's selection, sampled while the main loop runs, as a list of changes.
class SelectionRecord {
public:
    struct Change {
        long ms;
        LRESULT selection;
    };

    SelectionRecord() : start(std::chrono::steady_clock::now()), current(selection()) { }

    void sample()
    {
        LRESULT now = selection();
        if (now == current)
            return;
        current = now;
        changes.push_back({static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::steady_clock::now() - start)
                                                 .count()),
                           now});
    }

    int timesSelected(LRESULT entry) const
    {
        int times = 0;
        for (const Change& change : changes)
            times += change.selection == entry;
        return times;
    }

    LRESULT currentSelection() const { return current; }
    std::vector<Change> changes;

private:
    static LRESULT selection() { return SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0); }

    std::chrono::steady_clock::time_point start;
    LRESULT current;
};

// Runs the main loop, sampling the selection, until the entry has flashed as often as it
// will and is left unselected, then a little longer to see that nothing follows.
void recordFlashing(SelectionRecord& record, LRESULT entry)
{
    runMessagesUntil(
        [&] { return record.timesSelected(entry) == 12 && record.currentSelection() == LB_ERR; },
        10000, [&] { record.sample(); });
    runMessagesFor(300, [&] { record.sample(); });
}

class RingAlert : public ::testing::Test {
protected:
    // The system sound keeps the tests quiet; which sound plays is measured elsewhere. The
    // tests run without a sound server, so the threads of this process are those it had
    // before and the alerts'.
    void SetUp() override
    {
        setUpConversationWindows(LISTED);
        playWaveOnRing = 1;
    }
};

// Twelve times selected for 50 ms and cleared for 50 ms, nothing selected afterwards, also
// when the user had selected an entry, and never a selection change that opens the host menu.
TEST_F(RingAlert, FlashesTheRingersEntryTwelveTimesWithoutTheHostMenu)
{
    SendMessageA(hostsListBox, LB_SETCURSEL, 2, 0);
    SelectionRecord record;
    ringAlert("BRAVO");
    recordFlashing(record, BRAVO_ENTRY);

    ASSERT_EQ(record.changes.size(), 24u);
    for (std::size_t change = 0; change < record.changes.size(); ++change)
        EXPECT_EQ(record.changes[change].selection, change % 2 == 0 ? BRAVO_ENTRY : LB_ERR);
    EXPECT_GE(record.changes.back().ms - record.changes.front().ms, 1100);
    EXPECT_EQ(SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(hostsListSelectionNotifications(), 0);
}

TEST_F(RingAlert, RingerNotInTheListIsNotFlashedButTheWindowIsShown)
{
    ShowWindow(hostsWindow, SW_HIDE);
    SelectionRecord record;
    ringAlert("FOXTROT");
    runMessagesFor(1500, [&] { record.sample(); });
    EXPECT_TRUE(record.changes.empty());
    EXPECT_TRUE(IsWindowVisible(hostsWindow));
}

// Two rings within a second flash side by side, each for its own 1.2 s: the second's
// flashing ends about 1.5 s after the first began, where one after the other would take 2.3 s.
// (Where both threads select in the same moment, one entry's flash hides the other's, so
// only the last of the second ringer's flashes is sure to be seen.)
TEST_F(RingAlert, RingsCloseTogetherFlashAtTheSameTime)
{
    SelectionRecord record;
    ringAlert("ALPHA");
    runMessagesFor(300, [&] { record.sample(); });
    ringAlert("CHARLIE");
    runMessagesFor(2500, [&] { record.sample(); });

    auto firstAlpha = std::find_if(record.changes.begin(), record.changes.end(),
                                   [](const auto& change) { return change.selection == 0; });
    auto lastCharlie = std::find_if(record.changes.rbegin(), record.changes.rend(),
                                    [](const auto& change) { return change.selection == 2; });
    ASSERT_NE(firstAlpha, record.changes.end());
    ASSERT_NE(lastCharlie, record.changes.rend());
    EXPECT_LT(lastCharlie->ms - firstAlpha->ms, 1900);
    EXPECT_EQ(record.currentSelection(), LB_ERR);
}

int threadsOfThisProcess()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

struct RingBurst {
    const char* label;
    std::int32_t playWaveOnRing;
    std::vector<const char*> ringers; // one ring each, in this order, all at once
    int alerts;                       // that start
    int threadsPerAlert;
};

void PrintTo(const RingBurst& row, std::ostream* out)
{
    *out << row.label;
}

class RingAlertBurst : public RingAlert, public ::testing::WithParamInterface<RingBurst> { };

// Rings of a ringer whose alert runs merge into it; beyond four running alerts, rings are
// dropped. Every alert's threads end by themselves, and the main loop goes on meanwhile.
TEST_P(RingAlertBurst, StartsOneAlertPerRingerAndAtMostFour)
{
    playWaveOnRing = GetParam().playWaveOnRing;
    const int threadsBefore = threadsOfThisProcess();
    for (const char* ringer : GetParam().ringers)
        ringAlert(ringer);
    EXPECT_EQ(threadsOfThisProcess(),
              threadsBefore + GetParam().alerts * GetParam().threadsPerAlert);
    EXPECT_TRUE(runMessagesUntil([&] { return threadsOfThisProcess() <= threadsBefore; }, 10000))
        << "the alerts' threads still run";
}

INSTANTIATE_TEST_SUITE_P(
    Rings, RingAlertBurst,
    ::testing::Values(
        RingBurst{"TwentyFromOneRinger", 1, std::vector<const char*>(20, "BRAVO"), 1, 1},
        RingBurst{"TwentyFromOneRingerWithBeeps", 0, std::vector<const char*>(20, "BRAVO"), 1, 2},
        RingBurst{"FromAnUnlistedRinger", 1, std::vector<const char*>(20, "FOXTROT"), 1, 1},
        RingBurst{"FiveRingers", 1, {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}, 4, 1},
        RingBurst{"FiveRingersWithBeeps", 0, {"ALPHA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}, 4, 2},
        RingBurst{"FiveRingersEachTwice",
                  1,
                  {"ALPHA", "ALPHA", "BRAVO", "CHARLIE", "BRAVO", "DELTA", "ECHO", "ECHO"},
                  4,
                  1}),
    [](const auto& info) { return std::string(info.param.label); });

// A burst of rings flashes the entry as one ring does; once that alert is over, the ringer's
// next ring starts an alert of its own, and a fifth ringer's too once one of four has ended.
TEST_F(RingAlert, AfterAnAlertHasEndedTheNextRingStartsOneAgain)
{
    const int threadsBefore = threadsOfThisProcess();
    SelectionRecord first;
    for (int ring = 0; ring < 20; ++ring)
        ringAlert("BRAVO");
    recordFlashing(first, BRAVO_ENTRY);
    EXPECT_EQ(first.changes.size(), 24u);
    ASSERT_TRUE(runMessagesUntil([&] { return threadsOfThisProcess() <= threadsBefore; }, 5000));

    SelectionRecord second;
    ringAlert("BRAVO");
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore + 1);
    recordFlashing(second, BRAVO_ENTRY);
    EXPECT_EQ(second.changes.size(), 24u);

    for (const char* ringer : {"ALPHA", "BRAVO", "CHARLIE", "DELTA"})
        ringAlert(ringer);
    ringAlert("ECHO");
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore + 4) << "the fifth ringer is dropped";
    ASSERT_TRUE(runMessagesUntil([&] { return threadsOfThisProcess() <= threadsBefore; }, 5000));
    ringAlert("ECHO");
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore + 1);
}

// The change lives in memory like one made from the tray menu: the file keeps the old value.
TEST_F(RingAlert, ShowsAHiddenHostsWindowAndClearsTheCheckMarkWhileTheFileKeepsTheOldValue)
{
    ConfigHome config;
    const std::string preferences = "[Host Window]\nHide=1\n";
    config.write(PREFERENCES_FILE, preferences);
    loadPreferences();
    trayMenu = GetSubMenu(LoadMenuA(appInstance, MAKEINTRESOURCEA(IDR_TRAY_MENU)), 0);
    trayIconAdded = TRUE;
    applyHideSetting();
    ASSERT_FALSE(IsWindowVisible(hostsWindow));
    ASSERT_EQ(GetMenuState(trayMenu, IDM_HIDE_HOSTS, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

    ringAlert("ALPHA");
    EXPECT_TRUE(IsWindowVisible(hostsWindow));
    EXPECT_EQ(GetMenuState(trayMenu, IDM_HIDE_HOSTS, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(hideHostsWindow, 0);
    EXPECT_EQ(config.read(PREFERENCES_FILE), preferences);
}

// The threads are still flashing and beeping, one of them waiting for the main thread, when
// the process exits.
TEST(RingAlertAtExit, ExitingWhileRingThreadsRunNeitherCrashesNorHangs)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(10);
            setUpConversationWindows(LISTED);
            ringAlert("ALPHA");
            ringAlert("BRAVO");
            runMessagesFor(120);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
