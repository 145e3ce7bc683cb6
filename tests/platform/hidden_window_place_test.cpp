// A hidden window keeps its place: whatever the desktop does with a window it no longer shows
// (one puts the client area where the frame stood), the program sees the window where it was,
// may resize it there, and it comes back there, round after round.
#include "desktop_fixture.h"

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

QPoint programCorner(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.left, rect.top};
}

// Refits the window's height at the corner the program sees, as every tick does.
void growByALine(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top + LINE,
               TRUE);
}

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
        growByALine(hosts);
        ShowWindow(hosts, SW_SHOWNOACTIVATE);
        ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts); }));
        EXPECT_EQ(frameCornerSettledAt(hosts, placed), placed);
        growByALine(hosts);
        EXPECT_EQ(frameCornerSettledAt(hosts, placed), placed);
        EXPECT_EQ(programCorner(hosts), placed);
    }
}

} // namespace
} // namespace ui_test
