#include <optional>
#include <string>

#include <QSystemTrayIcon>

#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "support/child_process.h"
#include "support/test_desktop.h"
#include "support/ui_fixture.h"
#include "support/waiting.h"

namespace {

using namespace ui_test;

constexpr UINT ICON_ID = 7;
constexpr UINT CALLBACK_MESSAGE = WM_USER + 999;

// The request as the program makes it: an icon of its own, its tip, its callback message.
NOTIFYICONDATAA addRequest(HWND window)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = ICON_ID;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = CALLBACK_MESSAGE;
    data.hIcon = LoadIconA(&moduleResources, MAKEINTRESOURCEA(1));
    lstrcpynA(data.szTip, "Quillmere II", sizeof data.szTip);
    return data;
}

QList<QSystemTrayIcon*> trayIcons()
{
    return qtApplication().findChildren<QSystemTrayIcon*>();
}

// The add fails and no icon is kept: there is none to delete.
TEST(NotifyIcon, AddFailsWithoutANotificationArea)
{
    qtApplication();
    NOTIFYICONDATAA data = addRequest(makeRecordingWindow());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_TRUE(trayIcons().isEmpty());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    DestroyIcon(data.hIcon);
}

// Programs agree on a registered message by its name, whatever its letter case.
TEST(NotifyIcon, RegisteredMessagesAreOneNumberPerName)
{
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    EXPECT_GE(taskbarCreated, 0xC000u);
    EXPECT_EQ(RegisterWindowMessageA("taskbarcreated"), taskbarCreated);
    const UINT other = RegisterWindowMessageA("Quillmere test message");
    EXPECT_GE(other, 0xC000u);
    EXPECT_NE(other, taskbarCreated);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

// Where the program's icon stands in the desktop's notification area, in screen pixels.
std::optional<QPoint> iconCentreInTray(const TestDesktop& desktop)
{
    for (const DesktopWindow& icon : desktop.trayIcons())
        if (icon.title == "quillmere")
            return QPoint(icon.rect.centerX(), icon.rect.centerY());
    return std::nullopt;
}

std::optional<Received> clickAndTakeCallback(const TestDesktop& desktop, QPoint where, int button)
{
    received().clear();
    desktop.click(where.x(), where.y(), button);
    waitRunning([] { return !receivedOf(CALLBACK_MESSAGE).empty(); }, std::chrono::seconds(5));
    const auto callbacks = receivedOf(CALLBACK_MESSAGE);
    if (callbacks.empty())
        return std::nullopt;
    return callbacks.front();
}

// Adds the program's kind of icon for the window once the desktop's notification area is
// there; the shell keeps its own copy of the picture, as the program relies on.
testing::AssertionResult addToNotificationArea(HWND window)
{
    qtApplication();
    if (!waitRunning([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        return testing::AssertionFailure() << "the desktop has no notification area";
    NOTIFYICONDATAA data = addRequest(window);
    const BOOL added = Shell_NotifyIconA(NIM_ADD, &data);
    DestroyIcon(data.hIcon);
    if (!added)
        return testing::AssertionFailure() << "NIM_ADD failed";
    return testing::AssertionSuccess();
}

// A panel started after the program: its notification area is told to the window as the
// Windows shell tells a new taskbar, and an add from then on puts the icon into it.
TEST(NotifyIcon, ANotificationAreaThatComesLaterIsToldAndTakesTheIcon)
{
    TestDesktop desktop(TestDesktop::WindowManager::None);
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    qtApplication();
    const HWND window = makeRecordingWindow();
    NOTIFYICONDATAA data = addRequest(window);
    ASSERT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    runLoopFor(1500);
    EXPECT_TRUE(receivedOf(taskbarCreated).empty()) << "told of an area that is not there";

    ASSERT_TRUE(desktop.startWindowManager()) << desktop.skipReason();
    waitRunning([&] { return !receivedOf(taskbarCreated).empty(); }, std::chrono::seconds(20));
    ASSERT_EQ(receivedOf(taskbarCreated).size(), 1u) << "the window was not told once";
    EXPECT_EQ(receivedOf(taskbarCreated).front().window, window);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    DestroyIcon(data.hIcon);
    EXPECT_TRUE(waitRunning([&] { return iconCentreInTray(desktop).has_value(); }))
        << "the icon did not appear in the notification area";
}

// Without a notification area a balloon has no icon to stand at: the request fails, as for
// any missing icon, and its text becomes the window's tooltip so that it is not lost.
TEST(NotifyIcon, BalloonWithoutANotificationAreaBecomesTheWindowsTooltip)
{
    qtApplication();
    const HWND window = makeRecordingWindow();
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = ICON_ID;
    data.uFlags = NIF_INFO;
    lstrcpynA(data.szInfoTitle, "Title", sizeof data.szInfoTitle);
    lstrcpynA(data.szInfo, "Two machines are called ALPHA: 198.18.0.5", sizeof data.szInfo);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_EQ(widgetOf(window)->toolTip(),
              QStringLiteral("Title\nTwo machines are called ALPHA: 198.18.0.5"));

    data.uFlags = NIF_TIP;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data)) << "no icon to change";
}

// A real notification area on a virtual desktop, clicked with real pointer events.
TEST(NotifyIcon, ShowsInTheNotificationAreaAndPostsClicksToTheWindow)
{
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    const HWND window = makeRecordingWindow();
    ASSERT_TRUE(addToNotificationArea(window));
    NOTIFYICONDATAA data = addRequest(window);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "one icon for a window and identifier";
    DestroyIcon(data.hIcon);

    ASSERT_EQ(trayIcons().size(), 1);
    EXPECT_EQ(trayIcons().front()->toolTip(), QStringLiteral("Quillmere II"));
    EXPECT_FALSE(trayIcons().front()->icon().isNull()) << "the icon went with its handle";
    std::optional<QPoint> centre;
    ASSERT_TRUE(waitRunning([&] { return (centre = iconCentreInTray(desktop)).has_value(); }))
        << "the icon did not appear in the notification area";

    const std::optional<Received> left = clickAndTakeCallback(desktop, *centre, 1);
    ASSERT_TRUE(left.has_value()) << "no callback for a left click";
    EXPECT_EQ(left->window, window);
    EXPECT_EQ(left->wParam, ICON_ID);
    EXPECT_EQ(left->lParam, static_cast<LPARAM>(WM_LBUTTONDOWN));
    const std::optional<Received> right = clickAndTakeCallback(desktop, *centre, 3);
    ASSERT_TRUE(right.has_value()) << "no callback for a right click";
    EXPECT_EQ(right->lParam, static_cast<LPARAM>(WM_RBUTTONDOWN));

    NOTIFYICONDATAA deleteRequest{};
    deleteRequest.cbSize = sizeof deleteRequest;
    deleteRequest.hWnd = window;
    deleteRequest.uID = ICON_ID;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &deleteRequest));
    EXPECT_TRUE(trayIcons().isEmpty());
    EXPECT_TRUE(waitRunning([&] { return !iconCentreInTray(desktop).has_value(); }))
        << "the icon stayed in the notification area";
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &deleteRequest));
}

// The balloon of a shown icon: Qt's own bubble at the icon, there being no notification
// service on the test desktop; the tip changes with the same NIM_MODIFY.
TEST(NotifyIcon, ModifyShowsTheBalloonAtTheIconAndChangesTheTip)
{
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    const HWND window = makeRecordingWindow();
    ASSERT_TRUE(addToNotificationArea(window));

    NOTIFYICONDATAA balloon{};
    balloon.cbSize = sizeof balloon;
    balloon.hWnd = window;
    balloon.uID = ICON_ID;
    balloon.uFlags = NIF_INFO | NIF_TIP;
    lstrcpynA(balloon.szTip, "Quillmere II: ALPHA twice", sizeof balloon.szTip);
    lstrcpynA(balloon.szInfoTitle, "Name in use twice", sizeof balloon.szInfoTitle);
    lstrcpynA(balloon.szInfo, "Another machine at 198.18.0.5 is also called ALPHA.",
              sizeof balloon.szInfo);
    balloon.dwInfoFlags = NIIF_WARNING;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &balloon));
    EXPECT_EQ(trayIcons().front()->toolTip(), QStringLiteral("Quillmere II: ALPHA twice"));

    const auto bubbleShown = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() &&
                QLatin1String(widget->metaObject()->className()) == QLatin1String("QBalloonTip"))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(waitRunning(bubbleShown)) << "no balloon at the icon";
    EXPECT_EQ(widgetOf(window)->toolTip(), QString()) << "the window's tooltip stays as it was";
}

} // namespace
