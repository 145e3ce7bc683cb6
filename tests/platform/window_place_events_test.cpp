// The stand-in keeps a top-level window's place and frame from what the X server tells it, so
// that the refit of every tick asks the server nothing about a window that did not move, and
// still follows a window that the window manager moved.
#include "support/desktop_fixture.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <string>

#include "support/child_process.h"

namespace ui_test {
namespace {

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// How many requests the action sent to the server: every request takes the next sequence
// number, so two requests of no effect around it tell.
unsigned requestsMadeBy(const std::function<void()>& action)
{
    const unsigned before = xcb_no_operation(connection()).sequence;
    action();
    const unsigned after = xcb_no_operation(connection()).sequence;
    return after - before - 1;
}

class WindowPlaceEvents : public DesktopTest { };

TEST_F(WindowPlaceEvents, ARefitOfAStillWindowAsksTheServerNothingAndAMoveIsFollowed)
{
    if (connection() == nullptr)
        GTEST_SKIP() << "Qt runs without an X11 connection";
    const HWND hosts = openHostsLikeWindow();
    MoveWindow(hosts, 100, 200, 118, 60, TRUE);
    ShowWindow(hosts, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts); }));
    ASSERT_TRUE(waitRunning([&] { return desktopFrame(hosts).topLeft() == QPoint(100, 200); }));
    runLoopFor(300);
    refitTallerBy(hosts, 0);
    EXPECT_EQ(requestsMadeBy([&] { refitTallerBy(hosts, 0); }), 0u);
    EXPECT_EQ(programCorner(hosts), QPoint(100, 200));

    // Another client has the window manager move it, as a user's drag would.
    commandOutput("xdotool windowmove " + std::to_string(xWindowOf(hosts)) + " 250 300");
    ASSERT_TRUE(waitRunning([&] { return desktopFrame(hosts).topLeft() != QPoint(100, 200); }))
        << "the window manager did not move the window";
    EXPECT_TRUE(waitRunning([&] { return programCorner(hosts) == desktopFrame(hosts).topLeft(); }))
        << programCorner(hosts).x() << "," << programCorner(hosts).y() << " for "
        << desktopFrame(hosts).left() << "," << desktopFrame(hosts).top();
    runLoopFor(300);
    refitTallerBy(hosts, 0);
    EXPECT_EQ(requestsMadeBy([&] { refitTallerBy(hosts, 0); }), 0u);
}

} // namespace
} // namespace ui_test
