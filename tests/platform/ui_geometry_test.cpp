#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QListWidget>
#include <QScreen>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

class GeometryTest : public UiTest {
protected:
    static QRect rectOf(HWND window)
    {
        RECT rect;
        EXPECT_TRUE(GetWindowRect(window, &rect));
        return QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
};

TEST_F(GeometryTest, OuterRectanglesRoundTripThroughMoveWindow)
{
    HWND window = makeRecordingWindow(WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW);
    ShowWindow(window, SW_SHOW);
    for (QRect wanted :
         {QRect(0, 0, 120, 40), QRect(37, 59, 100, 31), QRect(300, 200, 64, 24 + 12)}) {
        MoveWindow(window, wanted.x(), wanted.y(), wanted.width(), wanted.height(), TRUE);
        QApplication::processEvents();
        EXPECT_EQ(rectOf(window), wanted);
    }
}

// The client area is the outer rectangle less the modelled caption and frame; the outer corner
// is where the desktop's own frame stands, which without a window manager is the widget's.
TEST_F(GeometryTest, ClientAreaIsTheOuterRectangleLessCaptionAndFrame)
{
    int caption = GetSystemMetrics(SM_CYSMCAPTION);
    ASSERT_GT(caption, 0);
    HWND captioned = makeRecordingWindow(WS_POPUP | WS_CAPTION);
    HWND bordered = makeRecordingWindow(WS_POPUP | WS_BORDER);
    HWND bare = makeRecordingWindow(WS_POPUP);
    for (HWND window : {captioned, bordered, bare})
        MoveWindow(window, 100, 100, 200, 150, TRUE);

    EXPECT_EQ(widgetOf(captioned)->geometry(), QRect(100, 100, 194, 144 - caption));
    EXPECT_EQ(widgetOf(bordered)->geometry(), QRect(100, 100, 194, 144));
    EXPECT_EQ(widgetOf(bare)->geometry(), QRect(100, 100, 200, 150));
    for (HWND window : {captioned, bordered, bare})
        EXPECT_EQ(rectOf(window), QRect(100, 100, 200, 150));
}

TEST_F(GeometryTest, ChildPositionsAreRelativeToTheParentsClientArea)
{
    HWND hosts = openHostsLikeWindow();
    HWND list = GetDlgItem(hosts, TEST_LIST);
    MoveWindow(hosts, 40, 60, 120, 200, TRUE);
    MoveWindow(list, 5, 7, 50, 30, TRUE);

    EXPECT_EQ(rectOf(list),
              QRect(widgetOf(hosts)->geometry().topLeft() + QPoint(5, 7), QSize(50, 30)));
}

// Client coordinates of a child map to the screen by its client area's corner, and back; the
// result is the shift, x in the low word and y in the high word.
TEST_F(GeometryTest, PointsMapBetweenClientAreasAndTheScreen)
{
    HWND hosts = openHostsLikeWindow();
    HWND list = GetDlgItem(hosts, TEST_LIST);
    MoveWindow(hosts, 40, 60, 120, 200, TRUE);
    MoveWindow(list, 5, 7, 50, 30, TRUE);
    const QPoint origin = widgetOf(hosts)->geometry().topLeft() + QPoint(5, 7);

    POINT points[2] = {{0, 0}, {10, 20}};
    int shift = MapWindowPoints(list, HWND_DESKTOP, points, 2);
    EXPECT_EQ(LOWORD(shift), origin.x());
    EXPECT_EQ(HIWORD(shift), origin.y());
    EXPECT_EQ(points[0].x, origin.x());
    EXPECT_EQ(points[0].y, origin.y());
    EXPECT_EQ(points[1].x, origin.x() + 10);
    EXPECT_EQ(points[1].y, origin.y() + 20);

    MapWindowPoints(HWND_DESKTOP, hosts, points, 2);
    EXPECT_EQ(points[0].x, 5);
    EXPECT_EQ(points[0].y, 7);
    EXPECT_EQ(MapWindowPoints(list, reinterpret_cast<HWND>(0x7654), points, 2), 0);
    EXPECT_EQ(points[0].x, 5) << "nothing is mapped into a window that does not exist";
}

// The left and top edges are inside, the right and bottom ones outside.
TEST_F(GeometryTest, PointsInRectanglesTakeTheLeftAndTopEdgesOnly)
{
    const RECT rect{10, 20, 30, 40};
    const struct {
        POINT point;
        BOOL inside;
    } cases[] = {
        {{10, 20}, TRUE},  {{29, 39}, TRUE}, {{30, 25}, FALSE},
        {{15, 40}, FALSE}, {{9, 25}, FALSE}, {{15, 19}, FALSE},
    };
    for (const auto& one : cases)
        EXPECT_EQ(PtInRect(&rect, one.point), one.inside) << one.point.x << "," << one.point.y;
}

TEST_F(GeometryTest, HostsListSizedAsTheProgramSizesItFillsTheClientArea)
{
    HWND hosts = openHostsLikeWindow();
    HWND list = GetDlgItem(hosts, TEST_LIST);
    int caption = GetSystemMetrics(SM_CYSMCAPTION);
    int line = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    for (const char* name : {"alpha", "bravo", "charlie"})
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    QRect windowRect = rectOf(hosts);
    QRect listRect = rectOf(list);
    MoveWindow(list, 0, 0, listRect.width(), 3 * line + 6, TRUE);
    MoveWindow(hosts, 10, 20, windowRect.width(), 3 * line + caption + 12, TRUE);
    ShowWindow(hosts, SW_SHOW);
    QApplication::processEvents();

    EXPECT_EQ(widgetOf(list)->geometry(), widgetOf(hosts)->rect());
    auto* lines = static_cast<QListWidget*>(widgetOf(list));
    EXPECT_LE(lines->visualItemRect(lines->item(2)).bottom(), lines->viewport()->height());
    EXPECT_EQ(rectOf(hosts).topLeft(), QPoint(10, 20));
}

TEST_F(GeometryTest, DialogUnitsFollowTheTemplateFontAsWindowsComputesThem)
{
    HWND dialog = openTalkDialog();
    QFont font = widgetOf(dialog)->font();
    QFontMetrics metrics(font);
    int baseWidth =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    int baseHeight = metrics.height();
    auto x = [&](int units) { return (units * baseWidth + 2) / 4; };
    auto y = [&](int units) { return (units * baseHeight + 4) / 8; };

    EXPECT_EQ(font.pointSize(), 8);
    if (!QFontDatabase::families().contains("Tahoma"))
        EXPECT_EQ(font.family(), QApplication::font().family())
            << "the desktop's sans-serif stands in";
    EXPECT_EQ(widgetOf(dialog)->size(), QSize(x(227), y(97)));
    EXPECT_EQ(widgetOf(GetDlgItem(dialog, TEST_EDIT))->geometry(),
              QRect(x(32), y(80), x(192), y(12)));
    EXPECT_EQ(widgetOf(GetDlgItem(dialog, TEST_LIST))->geometry(),
              QRect(x(4), y(2), x(220), y(82)));
}

TEST_F(GeometryTest, CentredPanelStandsInTheMiddleOfTheScreen)
{
    HWND splash = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(SPLASH_LIKE_DIALOG), nullptr,
                                     nullptr, 0);
    QRect available = QApplication::primaryScreen()->availableGeometry();

    QPoint offset = rectOf(splash).center() - available.center();
    EXPECT_LE(std::abs(offset.x()), 1);
    EXPECT_LE(std::abs(offset.y()), 1);
    EXPECT_TRUE(IsWindowVisible(splash));
}

TEST_F(GeometryTest, OwnedDialogOpensAtItsOwnersClientArea)
{
    HWND hosts = openHostsLikeWindow();
    MoveWindow(hosts, 200, 150, 120, 80, TRUE);
    HWND talk = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(TALK_DIALOG), hosts,
                                   recordingDialogProc, 0);

    EXPECT_EQ(rectOf(talk).topLeft(), widgetOf(hosts)->geometry().topLeft());
}

} // namespace
} // namespace ui_test
