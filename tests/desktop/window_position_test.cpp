// Window managers place a frame's corner differently from the corner asked for (by their
// border, or their title bar); the position that "Save preferences" writes must still be the
// one the window was placed at, so that it stays put across runs instead of creeping.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "desktop/desktop_program.h"

namespace {

// Where the preferences place the window at start-up: the screen's corner (where it stands
// without a saved position), or further in.
struct StartPlace {
    const char* name;
    int x;
    int y;
};

void PrintTo(const StartPlace& place, std::ostream* out)
{
    *out << place.name;
}

class WindowPosition : public DesktopProgram, public ::testing::WithParamInterface<StartPlace> {
protected:
    void writeStartPlace()
    {
        program.writePreferences("[Host Window]\nX=" + std::to_string(GetParam().x) +
                                 "\nY=" + std::to_string(GetParam().y) + "\nHide=0\n");
    }

    // Whether the saved file holds the start place.
    void expectStartPlaceIn(const std::string& saved)
    {
        EXPECT_NE(saved.find("X=" + std::to_string(GetParam().x) + "\n"), std::string::npos)
            << saved;
        EXPECT_NE(saved.find("Y=" + std::to_string(GetParam().y) + "\n"), std::string::npos)
            << saved;
    }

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
        startProgram();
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

    startProgram();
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

INSTANTIATE_TEST_SUITE_P(Places, WindowPosition,
                         ::testing::Values(StartPlace{"ScreenCorner", 0, 0},
                                           StartPlace{"Inside", 100, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
