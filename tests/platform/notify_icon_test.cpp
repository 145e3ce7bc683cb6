#include <optional>
#include <regex>
#include <string>

#include <QSystemTrayIcon>

#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "support/child_process.h"
#include "support/virtual_desktop.h"
#include "ui_fixture.h"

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

// The add fails; the icon waits for a notification area to appear, until it is deleted.
TEST(NotifyIcon, AddFailsWithoutANotificationArea)
{
    qtApplication();
    NOTIFYICONDATAA data = addRequest(makeRecordingWindow());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_EQ(trayIcons().size(), 1);
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_TRUE(trayIcons().isEmpty());
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    DestroyIcon(data.hIcon);
}

// Where the program's icon stands in icewm's notification area, in screen pixels.
std::optional<QPoint> iconCentreInTray()
{
    const std::string tree = commandOutput("xwininfo -root -tree 2>/dev/null");
    const std::regex embedded(R"re("YXTrayEmbedder".*\n.*\n\s*0x[0-9a-f]+ "quillmere".*?)re"
                              R"re((\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))re");
    std::smatch found;
    if (!std::regex_search(tree, found, embedded))
        return std::nullopt;
    return QPoint(std::stoi(found[3]) + std::stoi(found[1]) / 2,
                  std::stoi(found[4]) + std::stoi(found[2]) / 2);
}

// Waits, while Qt runs, until the condition holds.
bool waitRunningQt(const std::function<bool()>& condition)
{
    return waitFor([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    });
}

std::optional<Received> clickAndTakeCallback(QPoint where, int button)
{
    received().clear();
    commandOutput("xdotool mousemove " + std::to_string(where.x()) + " " +
                  std::to_string(where.y()) + " click " + std::to_string(button));
    for (int wait = 0; wait < 50 && receivedOf(CALLBACK_MESSAGE).empty(); ++wait)
        runLoopFor(100);
    const auto callbacks = receivedOf(CALLBACK_MESSAGE);
    if (callbacks.empty())
        return std::nullopt;
    return callbacks.front();
}

// A real notification area on a virtual desktop, clicked with real pointer events.
TEST(NotifyIcon, ShowsInTheNotificationAreaAndPostsClicksToTheWindow)
{
    VirtualDesktop desktop;
    if (!desktop.failure().empty())
        GTEST_SKIP() << desktop.failure();
    qtApplication();
    ASSERT_TRUE(waitRunningQt([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    const HWND window = makeRecordingWindow();
    NOTIFYICONDATAA data = addRequest(window);
    ASSERT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    DestroyIcon(data.hIcon);
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "one icon for a window and identifier";

    ASSERT_EQ(trayIcons().size(), 1);
    EXPECT_EQ(trayIcons().front()->toolTip(), QStringLiteral("Quillmere II"));
    EXPECT_FALSE(trayIcons().front()->icon().isNull()) << "the icon went with its handle";
    std::optional<QPoint> centre;
    ASSERT_TRUE(waitRunningQt([&] { return (centre = iconCentreInTray()).has_value(); }))
        << "the icon did not appear in the notification area";

    const std::optional<Received> left = clickAndTakeCallback(*centre, 1);
    ASSERT_TRUE(left.has_value()) << "no callback for a left click";
    EXPECT_EQ(left->window, window);
    EXPECT_EQ(left->wParam, ICON_ID);
    EXPECT_EQ(left->lParam, static_cast<LPARAM>(WM_LBUTTONDOWN));
    const std::optional<Received> right = clickAndTakeCallback(*centre, 3);
    ASSERT_TRUE(right.has_value()) << "no callback for a right click";
    EXPECT_EQ(right->lParam, static_cast<LPARAM>(WM_RBUTTONDOWN));

    NOTIFYICONDATAA deleteRequest{};
    deleteRequest.cbSize = sizeof deleteRequest;
    deleteRequest.hWnd = window;
    deleteRequest.uID = ICON_ID;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &deleteRequest));
    EXPECT_TRUE(trayIcons().isEmpty());
    EXPECT_TRUE(waitRunningQt([] { return !iconCentreInTray().has_value(); }))
        << "the icon stayed in the notification area";
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &deleteRequest));
}

} // namespace
