// Window managers place a frame's corner differently from the corner asked for (by their
// border, or their title bar); the position that "Save preferences" writes must still be the
// one the window was placed at, so that it stays put across runs instead of creeping. Also on a
// desktop drawn at a scale (QT_SCALE_FACTOR, Xft.dpi), where the file speaks the program's
// logical pixels and the X server device pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/bridge_capture.h"
#include "support/desktop_program.h"
#include "support/waiting.h"

namespace {

// Where the preferences place the window at start-up: the screen's corner (where it stands
// without a saved position), or further in.
struct StartPlace {
    const char* name;
    int x;
    int y;
    // The scale the desktop draws at: the program's environment, the X resources given before
    // it starts, and device pixels per logical pixel that follow from them.
    std::vector<std::string> environment = {};
    const char* resources = "";
    double ratio = 1;
};

void PrintTo(const StartPlace& place, std::ostream* out)
{
    *out << place.name;
}

class WindowPosition : public DesktopProgram, public ::testing::WithParamInterface<StartPlace> {
protected:
    // The program at the place's scale.
    void startScaled()
    {
        if (*GetParam().resources != '\0') {
            const std::filesystem::path file = screenshots / "resources";
            std::ofstream(file) << GetParam().resources << "\n";
            HostProcess merge = desktop->startClient({"xrdb", "-merge", file.string()});
            ASSERT_EQ(merge.wait(10000), 0) << merge.output();
        }
        startProgram(GetParam().environment);
    }
    // A logical position as the X server has it.
    static int device(int logical)
    {
        return static_cast<int>(std::lround(logical * GetParam().ratio));
    }
    static int logical(int device)
    {
        return static_cast<int>(std::lround(device / GetParam().ratio));
    }

    void writeStartPlace(bool hidden = false)
    {
        program.writePreferences("[Host Window]\nX=" + std::to_string(GetParam().x) +
                                 "\nY=" + std::to_string(GetParam().y) +
                                 "\nHide=" + (hidden ? "1" : "0") + "\n");
    }

    // Whether the saved file holds the place.
    static void expectPlaceIn(const std::string& saved, int x, int y)
    {
        EXPECT_NE(saved.find("X=" + std::to_string(x) + "\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("Y=" + std::to_string(y) + "\n"), std::string::npos) << saved;
    }
    void expectStartPlaceIn(const std::string& saved)
    {
        expectPlaceIn(saved, GetParam().x, GetParam().y);
    }

    // The corner of the window manager's frame around the window, once it has framed it.
    std::optional<std::pair<int, int>> frameCorner(const DesktopWindow& window) const
    {
        std::optional<ScreenRect> frame;
        waitFor([&] { return (frame = desktop->frame(now(window))).has_value(); });
        if (!frame)
            return std::nullopt;
        return std::pair(frame->x, frame->y);
    }
    // Whether the frame's corner is at the point; a window manager may settle a frame a moment
    // after it maps it, so the corner is the one it comes to, or the last one seen. At a scale,
    // Qt places the client area on whole logical pixels, and a frame border of an odd number of
    // device pixels puts the frame's corner a device pixel off; the saved place is exact.
    void expectFrameAt(const DesktopWindow& window, int x, int y) const
    {
        const int slack = GetParam().ratio == 1 ? 0 : 1;
        std::optional<std::pair<int, int>> corner;
        waitFor([&] {
            corner = frameCorner(window);
            return corner && std::abs(corner->first - x) <= slack &&
                std::abs(corner->second - y) <= slack;
        });
        ASSERT_TRUE(corner) << "the window manager never framed the window";
        EXPECT_LE(std::abs(corner->first - x), slack) << corner->first << " for " << x;
        EXPECT_LE(std::abs(corner->second - y), slack) << corner->second << " for " << y;
    }

    // The desktop, the start place in the preferences, and a watch on the program's
    // announcements; why the test cannot run, or empty.
    std::string prepareWatchedStart(bool hidden = false)
    {
        if (std::string reason = prepare(WindowManager::Icewm); !reason.empty())
            return reason;
        announcements.emplace(*net, 1);
        EXPECT_EQ(announcements->failure(), "");
        writeStartPlace(hidden);
        return {};
    }
    // Every tick announces the program: the next announcement after the call is the next tick.
    void awaitTick() const
    {
        EXPECT_TRUE(announcements->waitFor([](const CapturedDatagram& d) { return d.type() == 0; },
                                           TICK_WAIT_MS, announcements->count()))
            << "no tick came";
    }
    // Hides the window from the tray menu over one tick and shows it again over the next: every
    // tick refits the window to its list.
    void hideAndShowAcrossTicks(const DesktopWindow& window)
    {
        for (const bool shownAfter : {false, true}) {
            chooseTrayItem(HIDE_HOSTS_WINDOW);
            ASSERT_TRUE(waitFor([&] { return mapped(window) == shownAfter; }))
                << "\"Hide hosts window\" did not " << (shownAfter ? "show" : "hide")
                << " the window";
            awaitTick();
        }
    }

    static constexpr int TICK_WAIT_MS = 5000;
    std::optional<BridgeCapture> announcements;
    // How far from the frame's left edge a drag takes the caption.
    static constexpr int CAPTION_GRIP = 80;
    // How far the user moves the window.
    static constexpr int MOVE_X = 150;
    static constexpr int MOVE_Y = 100;

    // The hosts window once the first tick has listed the program's own name in it and so
    // recorded where the window stands; empty (and the test failed) when it never comes.
    std::optional<DesktopWindow> awaitListingWindow()
    {
        const std::optional<DesktopWindow> window = hostsWindow();
        if (!window) {
            ADD_FAILURE() << "no Net Hosts window; the program wrote:\n" << program.output();
            return std::nullopt;
        }
        const int emptyHeight = window->rect.height;
        if (!waitFor([&] { return now(*window).rect.height > emptyHeight; },
                     std::chrono::seconds(8))) {
            ADD_FAILURE() << "the hosts window never listed a host";
            return std::nullopt;
        }
        return now(*window);
    }

    // Chooses "Save preferences" and gives the file it wrote; the file goes first, so that
    // what is read is this save's.
    std::string save()
    {
        std::filesystem::remove(program.preferencesFile());
        chooseTrayItem(SAVE_PREFERENCES);
        const bool written =
            waitFor([&] { return program.preferences().find("[Notify]") != std::string::npos; });
        EXPECT_TRUE(written) << "Save preferences wrote nothing";
        return program.preferences();
    }
};

TEST_P(WindowPosition, SavedPositionStaysPutAcrossRuns)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;
    writeStartPlace();

    // The second run starts from the file that the first one saved.
    ScreenRect places[2];
    for (ScreenRect& place : places) {
        startScaled();
        const std::optional<DesktopWindow> window = awaitListingWindow();
        ASSERT_TRUE(window);
        place = window->rect;
        expectStartPlaceIn(save());
        program.kill();
    }
    EXPECT_EQ(places[0].x, places[1].x);
    EXPECT_EQ(places[0].y, places[1].y);
}

// The window hidden and shown again from the tray menu comes back where it stood, and the
// position saved afterwards is still the one it was placed at.
TEST_P(WindowPosition, HiddenAndShownAgainItKeepsItsPlace)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;
    writeStartPlace();

    startScaled();
    const std::optional<DesktopWindow> window = awaitListingWindow();
    ASSERT_TRUE(window);
    const ScreenRect before = window->rect;
    for (const bool shownAfter : {false, true}) {
        chooseTrayItem(HIDE_HOSTS_WINDOW);
        ASSERT_TRUE(waitFor([&] { return mapped(*window) == shownAfter; }))
            << "\"Hide hosts window\" did not " << (shownAfter ? "show" : "hide") << " the window";
    }
    // The desktop may settle the frame a moment after it maps it: the place is the one it
    // comes to, or the last one seen.
    ScreenRect after;
    waitFor([&] {
        after = now(*window).rect;
        return after.x == before.x && after.y == before.y;
    });
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    expectStartPlaceIn(save());
}

// The frame stands where the file says, and stays there while the window is hidden and shown
// again across ticks, round after round.
TEST_P(WindowPosition, StandsWhereTheFileSaysWhenHiddenAcrossTicks)
{
    if (const std::string reason = prepareWatchedStart(); !reason.empty())
        GTEST_SKIP() << reason;

    startScaled();
    const std::optional<DesktopWindow> window = awaitListingWindow();
    ASSERT_TRUE(window);
    expectFrameAt(*window, device(GetParam().x), device(GetParam().y));
    const ScreenRect before = now(*window).rect;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        hideAndShowAcrossTicks(*window);
        expectFrameAt(*window, device(GetParam().x), device(GetParam().y));
        const ScreenRect after = now(*window).rect;
        EXPECT_EQ(after.x, before.x);
        EXPECT_EQ(after.y, before.y);
        expectStartPlaceIn(save());
    }
}

// A window started hidden comes up where one started shown stands.
TEST_P(WindowPosition, StartedHiddenItShowsWhereTheFileSays)
{
    if (const std::string reason = prepareWatchedStart(true); !reason.empty())
        GTEST_SKIP() << reason;

    startScaled();
    awaitTick();
    chooseTrayItem(HIDE_HOSTS_WINDOW);
    const std::optional<DesktopWindow> window = hostsWindow();
    ASSERT_TRUE(window);
    expectFrameAt(*window, device(GetParam().x), device(GetParam().y));
    awaitTick();
    expectFrameAt(*window, device(GetParam().x), device(GetParam().y));
    expectStartPlaceIn(save());
}

// Moved by its user, the window keeps its new place when hidden and shown again, and that
// place is the one saved.
TEST_P(WindowPosition, MovedByTheUserItKeepsItsNewPlace)
{
    if (const std::string reason = prepareWatchedStart(); !reason.empty())
        GTEST_SKIP() << reason;

    startScaled();
    const std::optional<DesktopWindow> window = awaitListingWindow();
    ASSERT_TRUE(window);
    const std::optional<std::pair<int, int>> start = frameCorner(*window);
    ASSERT_TRUE(start);
    // A grip on the caption's title, clear of its icon and of the frame's edges.
    const int gripX = start->first + CAPTION_GRIP;
    const int gripY = (start->second + now(*window).rect.y) / 2;
    desktop->drag(gripX, gripY, gripX + MOVE_X, gripY + MOVE_Y);
    const int movedX = start->first + MOVE_X;
    const int movedY = start->second + MOVE_Y;
    expectFrameAt(*window, movedX, movedY);
    awaitTick();
    hideAndShowAcrossTicks(*window);
    expectFrameAt(*window, movedX, movedY);
    expectPlaceIn(save(), GetParam().x + logical(MOVE_X), GetParam().y + logical(MOVE_Y));
}

// The Menu key (and Shift+F10) opens the tray menu at the window's corner.
TEST_P(WindowPosition, TheMenuKeyOpensTheMenuAtTheWindow)
{
    if (const std::string reason = prepareWatchedStart(); !reason.empty())
        GTEST_SKIP() << reason;
    startScaled();
    const std::optional<DesktopWindow> window = awaitListingWindow();
    ASSERT_TRUE(window);
    const std::optional<std::pair<int, int>> corner = frameCorner(*window);
    ASSERT_TRUE(corner);
    for (const char* key : {"Menu", "shift+F10"}) {
        SCOPED_TRACE(key);
        desktop->pressKeysIn(*window, {key});
        const std::optional<DesktopWindow> menu = awaitMenu();
        ASSERT_TRUE(menu);
        // The menu stands at the corner, or as near as the screen lets it.
        EXPECT_LE(std::abs(menu->rect.x - corner->first), 2) << menu->rect.x;
        EXPECT_LE(std::abs(menu->rect.y - corner->second), 2) << menu->rect.y;
        desktop->pressKeys({"Escape"});
        ASSERT_TRUE(waitFor([&] { return desktop->menusOf(program.pid()).empty(); }))
            << "the menu did not close";
    }
}

const std::vector<std::string> SCALE_2 = {"QT_SCALE_FACTOR=2"};

INSTANTIATE_TEST_SUITE_P(Places, WindowPosition,
                         ::testing::Values(StartPlace{"ScreenCorner", 0, 0},
                                           StartPlace{"Inside", 100, 200},
                                           StartPlace{"ScreenCornerAtScale2", 0, 0, SCALE_2, "", 2},
                                           StartPlace{"InsideAtScale2", 100, 200, SCALE_2, "", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// The other scales people meet, each with a saved place that the frame takes and keeps over
// runs, and the Menu key's menu at the window.
class ScaledWindowPosition : public WindowPosition { };

TEST_P(ScaledWindowPosition, StandsWhereTheFileSaysOverRuns)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;
    writeStartPlace();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        startScaled();
        const std::optional<DesktopWindow> window = awaitListingWindow();
        ASSERT_TRUE(window);
        expectFrameAt(*window, device(GetParam().x), device(GetParam().y));
        expectStartPlaceIn(save());
        program.kill();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScaledWindowPosition,
    ::testing::Values(StartPlace{"Scale1_25", 101, 203, {"QT_SCALE_FACTOR=1.25"}, "", 1.25},
                      StartPlace{"Scale1_5", 101, 203, {"QT_SCALE_FACTOR=1.5"}, "", 1.5},
                      StartPlace{"XftDpi192", 101, 203, {}, "Xft.dpi: 192", 2},
                      StartPlace{"FontDpi192", 101, 203, {"QT_FONT_DPI=192"}, "", 2}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
