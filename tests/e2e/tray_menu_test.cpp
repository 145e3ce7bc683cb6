#include "support/simulated_lan.h"

#include <chrono>
#include <sstream>

#include "support/waiting.h"

namespace {

using Clock = std::chrono::steady_clock;

// A panel brought back by "About..." goes on the second tick after it appeared: it stays for
// more than one tick period and at most two (3 to 6 seconds).
constexpr int ABOUT_PANEL_LONGEST_MS = 7000;
constexpr int ABOUT_PANEL_SHORTEST_MS = 2500;
constexpr int FILE_TIMEOUT_MS = 5000;
constexpr int EXIT_TIMEOUT_MS = 5000;

// The sections of a preferences file in their order, each with its lines in theirs.
std::vector<std::pair<std::string, std::vector<std::string>>>
sectionsOf(const std::string& contents)
{
    std::vector<std::pair<std::string, std::vector<std::string>>> sections;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            sections.push_back({line.substr(1, line.size() - 2), {}});
        else if (!line.empty() && !sections.empty())
            sections.back().second.push_back(line);
    }
    return sections;
}

std::string awaitFile(const ProgramInstance& machine)
{
    if (!waitFor([&] { return machine.preferences() != "<missing>"; },
                 std::chrono::milliseconds(FILE_TIMEOUT_MS), std::chrono::milliseconds(50)))
        throw StepFailed("no " + machine.preferencesFile().string() + " after Save preferences");
    return machine.preferences();
}

} // namespace

// The tray menu, opened by a left click on the icon in the notification area: "Play wave on
// ring" and "Hide hosts window" flip their check marks, the second hiding the hosts window
// and showing it again; "Save preferences" writes quillmere.ini with both sections and their
// four keys; "About..." brings back the panel, showing "Running...", which leaves by itself;
// "Exit" takes the icon away and ends the program with exit code 0, and the change made since
// the save is not in the file.
TEST_F(EndToEnd, TrayMenu)
{
    startLan({{"ALPHA", "1", false}, {"BRAVO", "12"}, {"CHARLIE"}});
    ProgramInstance& alpha = machine("ALPHA");
    ASSERT_EQ(alpha.preferences(), "<missing>");

    // The start-up panel just before it goes, long after the first datagrams came in: the
    // About panel must look so.
    ScreenImage runningPanel =
        lastPictureBeforeItGoes(alpha, "start-up splash panel", shownOfType("SPLASH"));

    // The menu as it looks when it opens again after the item was chosen.
    auto menuAfterChoosing = [&](TrayMenuItem item) {
        chooseTrayItem(alpha, item);
        return menuPicture(openTrayMenu(alpha));
    };
    ScreenImage nothingChecked = menuPicture(openTrayMenu(alpha));
    keepScreenshot("tray-menu");
    ScreenImage playWaveChecked = menuAfterChoosing(PLAY_WAVE_ITEM);
    keepScreenshot("play-wave-checked");
    EXPECT_FALSE(playWaveChecked == nothingChecked) << "\"Play wave on ring\" got no check mark";

    ScreenImage bothChecked = menuAfterChoosing(HIDE_HOSTS_ITEM);
    EXPECT_FALSE(hostsWindowShown(alpha)) << "\"Hide hosts window\" left the hosts window shown";
    keepScreenshot("hosts-window-hidden");
    EXPECT_FALSE(bothChecked == playWaveChecked) << "\"Hide hosts window\" got no check mark";
    EXPECT_TRUE(menuAfterChoosing(HIDE_HOSTS_ITEM) == playWaveChecked)
        << "\"Hide hosts window\" kept its check mark";
    EXPECT_TRUE(hostsWindowShown(alpha))
        << "choosing \"Hide hosts window\" again left the window hidden";
    keepScreenshot("hosts-window-back");

    chooseTrayItem(alpha, SAVE_PREFERENCES_ITEM);
    std::string saved = awaitFile(alpha);
    auto sections = sectionsOf(saved);
    ASSERT_EQ(sections.size(), 2u) << saved;
    EXPECT_EQ(sections[0].first, "Host Window");
    EXPECT_EQ(sections[1].first, "Notify");
    ASSERT_EQ(sections[0].second.size(), 3u) << saved;
    // The window was never moved, and hiding and showing it again leaves it where it was.
    EXPECT_EQ(sections[0].second[0], "X=0") << saved;
    EXPECT_EQ(sections[0].second[1], "Y=0") << saved;
    EXPECT_EQ(sections[0].second[2], "Hide=0");
    EXPECT_EQ(sections[1].second, std::vector<std::string>{"Play Wave=1"});

    openTrayMenu(alpha);
    // Measured from the choice, the panel's stay is never taken for shorter than it was.
    Clock::time_point chosen = Clock::now();
    chooseTrayItem(alpha, ABOUT_ITEM);
    DesktopWindow aboutPanel = awaitWindow(alpha, "About panel", shownOfType("SPLASH"));
    EXPECT_TRUE(awaitPicture(aboutPanel.rect, runningPanel))
        << "the About panel does not show \"Running...\"";
    keepScreenshot("about-panel");
    awaitNoWindow(alpha, "About panel", shownOfType("SPLASH"), ABOUT_PANEL_LONGEST_MS);
    auto lived =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - chosen).count();
    EXPECT_GE(lived, ABOUT_PANEL_SHORTEST_MS)
        << "the About panel left before a tick period had passed";
    keepScreenshot("about-panel-gone");

    openTrayMenu(alpha);
    EXPECT_TRUE(menuAfterChoosing(PLAY_WAVE_ITEM) == nothingChecked)
        << "\"Play wave on ring\" kept its check mark";
    chooseTrayItem(alpha, EXIT_ITEM);
    EXPECT_EQ(alpha.exitStatus(EXIT_TIMEOUT_MS), 0);
    EXPECT_TRUE(desktop->windowsOf(alpha.pid()).empty()) << "ALPHA's icon stayed after Exit";
    for (const ProgramInstance& each : machines)
        if (&each != &alpha)
            trayIcon(each);
    keepScreenshot("after-exit");
    EXPECT_EQ(alpha.preferences(), saved) << "Exit changed the preferences file";
}
