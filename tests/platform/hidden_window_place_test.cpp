// A hidden window keeps its place: whatever the desktop does with a window it no longer shows
// (one puts the client area where the frame stood), the program sees the window where it was,
// may resize it there, and it comes back there, round after round.
#include "support/desktop_fixture.h"

#include <optional>
#include <string>

namespace ui_test {
namespace {

constexpr int LEFT = 100;
constexpr int TOP = 200;
constexpr int WIDTH = 118;
// A list line: the hosts window grows by one for each new host, also while it is hidden.
constexpr int LINE = 13;

class HiddenWindowPlace : public DesktopTest {
protected:
    // The corner of the window's frame once the desktop shows it there, else the last seen.
    QPoint frameCornerSettledAt(HWND window, const QPoint& expected) const
    {
        QPoint corner;
        waitRunning([&] {
            const QRect frame = desktopFrame(window);
            corner = frame.topLeft();
            return !frame.isEmpty() && corner == expected;
        });
        return corner;
    }
};

TEST_F(HiddenWindowPlace, ResizedWhileHiddenItComesBackAtItsCorner)
{
    const HWND hosts = openHostsLikeWindow();
    MoveWindow(hosts, LEFT, TOP, WIDTH, 60, TRUE);
    ShowWindow(hosts, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts); }));
    const QPoint placed(LEFT, TOP);
    EXPECT_EQ(frameCornerSettledAt(hosts, placed), placed);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ShowWindow(hosts, SW_HIDE);
        ASSERT_TRUE(waitRunning([&] { return !shownOnDesktop(hosts); }));
        EXPECT_EQ(programCorner(hosts), placed);
        refitTallerBy(hosts, LINE);
        ShowWindow(hosts, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts); }));
        EXPECT_EQ(frameCornerSettledAt(hosts, placed), placed);
        refitTallerBy(hosts, LINE);
        EXPECT_EQ(frameCornerSettledAt(hosts, placed), placed);
        EXPECT_EQ(programCorner(hosts), placed);
    }
}

} // namespace
} // namespace ui_test
