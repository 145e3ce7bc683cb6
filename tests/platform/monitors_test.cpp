// Dialogs on a desktop of two monitors side by side, made with xrandr on one virtual screen:
// a dialog kept on the screen stays on the monitor that it falls on, as on Windows, rather
// than being pulled onto the primary one.
#include "support/desktop_fixture.h"

#include <QScreen>

namespace ui_test {
namespace {

constexpr int MONITOR_WIDTH = TestDesktop::SCREEN_WIDTH / 2;

class Monitors : public DesktopTest {
protected:
    void SetUp() override
    {
        if (!desktop.ready())
            GTEST_SKIP() << desktop.skipReason();
        // The left monitor is the primary one.
        if (!desktop.addMonitor({0, 0, MONITOR_WIDTH, TestDesktop::SCREEN_HEIGHT}) ||
            !desktop.addMonitor({MONITOR_WIDTH, 0, MONITOR_WIDTH, TestDesktop::SCREEN_HEIGHT}))
            GTEST_SKIP() << "xrandr could not make two monitors (is x11-xserver-utils installed?)";
        UiTest::SetUp();
        ASSERT_EQ(QApplication::screens().size(), 2);
    }
};

QRect outerRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

bool onRightMonitor(const QRect& rect)
{
    return rect.left() >= MONITOR_WIDTH && rect.right() < 2 * MONITOR_WIDTH;
}

// The owner stands near the right edge of the right monitor, so that the dialog opened at its
// client area must be moved left to stay on the screen.
TEST_F(Monitors, ADialogKeptOnTheScreenStaysOnItsOwnersMonitor)
{
    const HWND hosts = openHostsLikeWindow();
    MoveWindow(hosts, 2 * MONITOR_WIDTH - 144, 100, 112, 200, TRUE);
    ShowWindow(hosts, SW_SHOW);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts); }));
    const HWND chat = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(TALK_DIALOG), hosts,
                                         recordingDialogProc, 0);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(chat); }));

    EXPECT_TRUE(onRightMonitor(outerRect(chat)))
        << "at " << outerRect(chat).x() << "," << outerRect(chat).y();
    QRect frame;
    ASSERT_TRUE(waitRunning([&] { return !(frame = desktopFrame(chat)).isEmpty(); }));
    // The desktop's frame is wider than the one modelled, and may stand out by its excess.
    EXPECT_GE(frame.left(), MONITOR_WIDTH) << "the desktop shows it on the left monitor";
}

TEST_F(Monitors, ACentredDialogCentresOnItsOwnersMonitor)
{
    const HWND owner = makeRecordingWindow();
    MoveWindow(owner, MONITOR_WIDTH + 60, 100, 200, 150, TRUE);
    const HWND splash = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(SPLASH_LIKE_DIALOG),
                                           owner, recordingDialogProc, 0);
    ASSERT_NE(splash, nullptr);
    const QRect rect = outerRect(splash);
    EXPECT_TRUE(onRightMonitor(rect)) << "at " << rect.x();
    EXPECT_NEAR(rect.center().x(), MONITOR_WIDTH + MONITOR_WIDTH / 2, 1);
}

} // namespace
} // namespace ui_test
