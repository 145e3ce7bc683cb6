// Window managers place a frame's corner differently from the corner asked for (by their
// border, or their title bar); the position that "Save preferences" writes must still be the
// one the window was placed at, so that it stays put across runs instead of creeping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "desktop/desktop_program.h"

namespace {

struct ScreenPlace {
    int x = 0;
    int y = 0;
};

ScreenPlace placeOf(const std::string& window)
{
    const std::string info = x11("xwininfo -id " + window);
    const auto value = [&](const char* label) {
        const std::size_t at = info.find(label);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(label));
    };
    return {value("Absolute upper-left X:"), value("Absolute upper-left Y:")};
}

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
        std::ofstream(preferences())
            << "[Host Window]\nX=" << GetParam().x << "\nY=" << GetParam().y << "\nHide=0\n";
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
    static std::string awaitListingWindow(const HostProcess& program)
    {
        const std::string window = hostsWindow();
        if (window.empty()) {
            ADD_FAILURE() << "no Net Hosts window; the program wrote:\n" << program.output();
            return {};
        }
        const int emptyHeight = height(window);
        if (!waitFor([&] { return height(window) > emptyHeight; }, std::chrono::seconds(8))) {
            ADD_FAILURE() << "the hosts window never listed a host";
            return {};
        }
        return window;
    }

    // Chooses "Save preferences" and gives the file it wrote; the file goes first, so that
    // what is read is this save's.
    std::string save()
    {
        std::filesystem::remove(preferences());
        chooseTrayItem(SAVE_PREFERENCES);
        const bool written =
            waitFor([&] { return fileText(preferences()).find("[Notify]") != std::string::npos; });
        EXPECT_TRUE(written) << "Save preferences wrote nothing";
        return fileText(preferences());
    }

    std::filesystem::path preferences() const { return folder / "config" / "quillmere.ini"; }
};

TEST_P(WindowPosition, SavedPositionStaysPutAcrossRuns)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;
    writeStartPlace();

    // The second run starts from the file that the first one saved.
    ScreenPlace places[2];
    for (ScreenPlace& place : places) {
        HostProcess program = startProgram(noBus());
        const std::string window = awaitListingWindow(program);
        ASSERT_FALSE(window.empty());
        place = placeOf(window);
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

    HostProcess program = startProgram(noBus());
    const std::string window = awaitListingWindow(program);
    ASSERT_FALSE(window.empty());
    const ScreenPlace before = placeOf(window);
    for (const bool shownAfter : {false, true}) {
        chooseTrayItem(HIDE_HOSTS_WINDOW);
        ASSERT_TRUE(waitFor([&] { return mapped(window) == shownAfter; }))
            << "\"Hide hosts window\" did not " << (shownAfter ? "show" : "hide") << " the window";
    }
    // The desktop may settle the frame a moment after it maps it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const ScreenPlace after = placeOf(window);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    expectStartPlaceIn(save());
}

INSTANTIATE_TEST_SUITE_P(Places, WindowPosition,
                         ::testing::Values(StartPlace{"ScreenCorner", 0, 0},
                                           StartPlace{"Inside", 100, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
