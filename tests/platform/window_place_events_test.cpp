// The stand-in keeps a top-level window's place and frame from what the X server tells it, so
// that the refit of every tick asks the server nothing about a window that did not move, and
// still follows a window that the window manager moved.
#include "support/desktop_fixture.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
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

// The X windows inside the top-level window's own, but for the 1x1 one that Qt makes to tell the
// window manager of the user's last input (_NET_WM_USER_TIME_WINDOW): none while Qt draws the
// controls itself.
unsigned nativeChildrenOf(HWND window)
{
    xcb_connection_t* x = connection();
    const auto top = static_cast<xcb_window_t>(widgetOf(window)->windowHandle()->winId());
    const char name[] = "_NET_WM_USER_TIME_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof name - 1, name), nullptr);
    xcb_window_t userTime = XCB_NONE;
    if (atom != nullptr) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            x, xcb_get_property(x, 0, top, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (property != nullptr && xcb_get_property_value_length(property) == 4)
            userTime = *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
        std::free(property);
        std::free(atom);
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, top), nullptr);
    if (tree == nullptr)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const auto count = static_cast<unsigned>(
        std::count_if(children, children + xcb_query_tree_children_length(tree),
                      [&](xcb_window_t child) { return child != userTime; }));
    std::free(tree);
    return count;
}

class WindowPlaceEvents : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (!IsSkipped() && connection() == nullptr)
            GTEST_SKIP() << "Qt runs without an X11 connection";
    }

    // A hosts-like window, owned by the given one, made hidden and then shown without the
    // keyboard at the corner given, as the program shows the hosts window and the chat windows
    // that the network opens.
    static HWND showHostsLikeWindow(HWND owner, int x, int y)
    {
        registerRecordingClass(HOSTS_LIKE_CLASS, DLGWINDOWEXTRA);
        const HWND window = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(HOSTS_LIKE_DIALOG),
                                               owner, nullptr, 0);
        MoveWindow(window, x, y, 118, 60, TRUE);
        ShowWindow(window, SW_SHOWNOACTIVATE);
        return window;
    }
};

TEST_F(WindowPlaceEvents, ARefitOfAStillWindowAsksTheServerNothingAndAMoveIsFollowed)
{
    const HWND hosts = showHostsLikeWindow(nullptr, 100, 200);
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

// A control is drawn within its top-level window's X window, so moving it is the program's own
// business: had Qt given it an X window of its own, every move would wait for the server. A
// window owned by the top level, as a chat window is owned by the hosts window, must not make
// the owner's controls native either.
TEST_F(WindowPlaceEvents, AControlIsMovedWithoutARequestEvenWithAnOwnedWindowShown)
{
    const HWND hosts = showHostsLikeWindow(nullptr, 100, 200);
    const HWND owned = showHostsLikeWindow(hosts, 300, 200);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts) && shownOnDesktop(owned); }));
    runLoopFor(300);
    EXPECT_EQ(nativeChildrenOf(hosts), 0u);
    EXPECT_EQ(nativeChildrenOf(owned), 0u);

    const HWND list = GetDlgItem(hosts, TEST_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(requestsMadeBy([&] { MoveWindow(list, 0, 0, 90, 30, TRUE); }), 0u);
    RECT after{};
    GetWindowRect(list, &after);
    EXPECT_EQ(after.right - after.left, 90);
    EXPECT_EQ(after.bottom - after.top, 30);
    DestroyWindow(owned);
}

} // namespace
} // namespace ui_test
