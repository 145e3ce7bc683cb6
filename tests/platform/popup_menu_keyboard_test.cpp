// A popup menu on a real X display (Xvfb with icewm) closes when the process loses the keyboard
// while the menu is open, and not for a loss from before it opened, which Qt carries out a tenth
// of a second late.
#include "support/desktop_fixture.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace ui_test {
namespace {

using namespace std::chrono_literals;

constexpr UINT ITEM = 40001;
// Longer than Qt waits before it carries out a loss of the keyboard.
constexpr int LONGER_THAN_QTS_WAIT_MS = 400;

// Counts the display's notices that a window of the process lost the keyboard.
class FocusOutCount : public QAbstractNativeEventFilter {
public:
    FocusOutCount() { qApp->installNativeEventFilter(this); }
    ~FocusOutCount() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type == "xcb_generic_event_t" && (event->response_type & ~0x80) == XCB_FOCUS_OUT &&
            reinterpret_cast<const xcb_focus_out_event_t*>(event)->mode == XCB_NOTIFY_MODE_NORMAL)
            ++count;
        return false;
    }

    int count = 0;
};

class PopupMenuKeyboard : public DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "Qt runs without an X11 connection";
        window = makeRecordingWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU);
        MoveWindow(window, 100, 100, 200, 120, TRUE);
        menu = CreatePopupMenu();
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, ITEM, "Item");
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        ASSERT_TRUE(waitRunning([&] { return QGuiApplication::focusWindow() != nullptr; }))
            << "the window never had the keyboard";
    }

    void TearDown() override
    {
        if (menu != nullptr)
            DestroyMenu(menu);
    }

    // Opens the menu, runs the action once it is up, and closes the menu after the time given
    // unless it has closed by itself; whether it had.
    bool menuClosedByItself(int closeAfterMs, const std::function<void()>& whileOpen = {})
    {
        bool closedByTest = false;
        QTimer::singleShot(100, [&] {
            if (whileOpen && QApplication::activePopupWidget() != nullptr)
                whileOpen();
        });
        QTimer::singleShot(closeAfterMs, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                closedByTest = true;
                popup->close();
            }
        });
        EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 150, 150, 0, window, nullptr));
        return !closedByTest;
    }

    HWND window = nullptr;
    HMENU menu = nullptr;
};

// The window goes, and the keyboard with it; Qt has heard of the loss but not yet carried it
// out when the menu opens.
TEST_F(PopupMenuKeyboard, ALossFromBeforeTheMenuOpenedLeavesItOpen)
{
    FocusOutCount focusOuts;
    ShowWindow(window, SW_HIDE);
    ASSERT_TRUE(waitRunning([&] { return focusOuts.count > 0; }, 5s))
        << "the hidden window never lost the keyboard";
    std::this_thread::sleep_for(std::chrono::milliseconds(LONGER_THAN_QTS_WAIT_MS));
    EXPECT_FALSE(menuClosedByItself(2 * LONGER_THAN_QTS_WAIT_MS))
        << "the menu closed for a loss of the keyboard from before it opened";
}

// Another program takes the keyboard while the menu is open, as one that the window manager
// gives it to does.
TEST_F(PopupMenuKeyboard, ALossWhileTheMenuIsOpenClosesIt)
{
    HostProcess other = desktop.startClient({"xev"});
    std::vector<DesktopWindow> windows;
    ASSERT_TRUE(waitRunning([&] {
        return !(windows = desktop.windowsTitled("Event Tester")).empty();
    })) << "xev showed no window";
    SetForegroundWindow(window);
    ASSERT_TRUE(waitRunning([&] { return QGuiApplication::focusWindow() != nullptr; }));
    EXPECT_TRUE(menuClosedByItself(5000, [&] { desktop.activate(windows.front()); }))
        << "the menu stayed open when another program took the keyboard";
}

} // namespace
} // namespace ui_test
