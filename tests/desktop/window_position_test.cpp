// Window managers place a frame's corner differently from the corner asked for (by their
// border, or their title bar); the position that "Save preferences" writes must still be the
// one the window was placed at, so that it stays put across runs instead of creeping.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

using WindowPosition = DesktopProgram;

TEST_F(WindowPosition, SavedPositionStaysPutAcrossRuns)
{
    if (const std::string reason = prepare(WindowManager::Icewm); !reason.empty())
        GTEST_SKIP() << reason;
    const std::filesystem::path file = folder / "config" / "quillmere.ini";
    std::ofstream(file) << "[Host Window]\nX=100\nY=200\nHide=0\n";

    ScreenPlace places[2];
    for (ScreenPlace& place : places) {
        HostProcess program = startProgram(noBus());
        const std::string window = hostsWindow();
        ASSERT_FALSE(window.empty()) << "no Net Hosts window; the program wrote:\n" << program.output();
        // The first tick lists the program's own name and records where the window stands.
        const int emptyHeight = height(window);
        ASSERT_TRUE(waitFor([&] { return height(window) > emptyHeight; }, std::chrono::seconds(8)));
        place = placeOf(window);

        ASSERT_TRUE(waitFor([] { return trayIconWindows().size() == 1; })) << "no tray icon";
        x11("xdotool mousemove --window " + trayIconWindows().front() + " 8 8 click 1");
        // The menu grabs the keyboard once it is open; its fourth entry is "Save preferences".
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        x11("xdotool key Down Down Down Down Return");
        ASSERT_TRUE(waitFor([&] { return fileText(file).find("[Notify]") != std::string::npos; }))
            << "Save preferences wrote nothing";
        EXPECT_NE(fileText(file).find("X=100"), std::string::npos) << fileText(file);
        EXPECT_NE(fileText(file).find("Y=200"), std::string::npos) << fileText(file);
        program.kill();
    }
    EXPECT_EQ(places[0].x, places[1].x);
    EXPECT_EQ(places[0].y, places[1].y);
}

}  // namespace
