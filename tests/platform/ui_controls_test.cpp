#include <sys/inotify.h>
#include <unistd.h>

#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/user/icon_handle.h"
#include "support/paint_count.h"
#include "support/temporary_folder.h"
#include "support/ui_fixture.h"

namespace ui_test {
namespace {

class ControlsTest : public UiTest { };

LRESULT insertLine(HWND view, int index, const char* text)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = const_cast<char*>(text);
    return SendMessageA(view, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

std::string lineText(HWND view, int index)
{
    char text[80] = {};
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    SendMessageA(view, LVM_GETITEMTEXTA, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(&item));
    return text;
}

QImage pictureOf(HICON icon, int size)
{
    return icon->icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The list view of a window made like the info window, shown.
HWND openInfoLikeList()
{
    InitCommonControls();
    HWND info = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(INFO_LIKE_DIALOG), nullptr,
                                   recordingDialogProc, 0);
    return GetDlgItem(info, TEST_LIST);
}

TEST_F(ControlsTest, ListViewShowsOneItemPerInsertedLineInListMode)
{
    HWND view = openInfoLikeList();
    ASSERT_NE(view, nullptr);
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.cx = 300;
    column.pszText = const_cast<char*>("Title");

    EXPECT_EQ(SendMessageA(view, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)), 0);
    EXPECT_EQ(insertLine(view, 0, "Operating system Linux 6.1.0"), 0);
    EXPECT_EQ(insertLine(view, 0, "On since <i>Monday</i>"), 0);
    EXPECT_EQ(insertLine(view, 9, ""), 2) << "an index past the end appends";

    EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(lineText(view, 0), "On since <i>Monday</i>");
    EXPECT_EQ(lineText(view, 1), "Operating system Linux 6.1.0");
    EXPECT_EQ(lineText(view, 2), "");
    auto* shown = static_cast<QListWidget*>(widgetOf(view));
    EXPECT_EQ(shown->item(0)->text(), "On since <i>Monday</i>");
    EXPECT_EQ(shown->viewMode(), QListView::ListMode);
    EXPECT_EQ(shown->flow(), QListView::TopToBottom);
    EXPECT_TRUE(shown->isWrapping());
}

// A tool named by its window handle shows its text where the pointer rests on that window;
// deleting the tool takes the text away, and a tool that is a rectangle of a window is refused.
TEST_F(ControlsTest, ToolTipGivesItsToolTheText)
{
    HWND info = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(INFO_LIKE_DIALOG), nullptr,
                                   recordingDialogProc, 0);
    HWND list = GetDlgItem(info, TEST_LIST);
    ASSERT_NE(list, nullptr);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               info, nullptr, &testResources, nullptr);
    ASSERT_NE(tip, nullptr);
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = info;
    tool.uId = reinterpret_cast<UINT_PTR>(list);
    tool.lpszText = const_cast<char*>("No network: nothing is heard.");

    EXPECT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(widgetOf(list)->toolTip(), QStringLiteral("No network: nothing is heard."));
    EXPECT_FALSE(IsWindowVisible(tip)) << "Qt shows the tip; the control's window stays hidden";
    SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    EXPECT_TRUE(widgetOf(list)->toolTip().isEmpty());

    tool.uFlags = TTF_SUBCLASS;
    EXPECT_FALSE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_TRUE(widgetOf(list)->toolTip().isEmpty());
}

// A list filled with redraw off is painted once, when redraw is turned on again, with all
// the lines added meanwhile; with redraw on, each change is painted as it comes.
TEST_F(ControlsTest, ListViewWithRedrawOffPaintsNothingUntilRedrawIsOnThenOnce)
{
    HWND view = openInfoLikeList();
    ASSERT_NE(view, nullptr);
    QWidget* area = static_cast<QListWidget*>(widgetOf(view))->viewport();
    runLoopFor(300);

    PaintCount whileOn(area);
    insertLine(view, 0, "first");
    runLoopFor(300);
    EXPECT_GE(whileOn.count(), 1) << "a line added with redraw on is painted";

    PaintCount whileOff(area);
    EXPECT_EQ(SendMessageA(view, WM_SETREDRAW, FALSE, 0), 0);
    for (int line = 1; line <= 500; ++line) {
        insertLine(view, line, ("line " + std::to_string(line)).c_str());
        if (line % 100 == 0)
            runLoopFor(50);
    }
    runLoopFor(300);
    EXPECT_EQ(whileOff.count(), 0) << "painted while redraw was off";

    EXPECT_EQ(SendMessageA(view, WM_SETREDRAW, TRUE, 0), 0);
    runLoopFor(500);
    EXPECT_EQ(whileOff.count(), 1);
    EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 501);
}

constexpr UINT WM_FLOOD_LINE = WM_USER + 10;
constexpr UINT WM_FLOOD_END = WM_USER + 11;
constexpr auto FLOOD_LENGTH = std::chrono::milliseconds(600);

// Runs the flood on a shown window, each message handled with a change to the window: the window
// is painted while the messages keep coming, but at most about ten times a second, and what
// changed last is painted once they stop.
void expectAFewPaintsASecondUnder(const std::function<void(HWND, QWidget*)>& flood,
                                  const char* tooMany)
{
    HWND window = makeRecordingWindow();
    ShowWindow(window, SW_SHOW);
    QWidget* widget = widgetOf(window);
    ASSERT_NE(widget, nullptr);
    runLoopFor(100);
    PaintCount paints(widget);

    const auto start = std::chrono::steady_clock::now();
    flood(window, widget);
    const auto flooded = std::chrono::steady_clock::now() - start;
    const int duringFlood = paints.count();
    runQueued();
    widget->update();
    runLoopFor(50);

    EXPECT_GE(duringFlood, 1) << "nothing was painted while the messages came";
    EXPECT_LE(duringFlood, flooded / std::chrono::milliseconds(100) + 2) << tooMany;
    EXPECT_GT(paints.count(), duringFlood) << "the last change was not painted after the flood";
}

// A flood of posted messages, as the chat lines of a datagram flood: one always waits.
TEST_F(ControlsTest, WhileMessagesKeepComingAWindowIsPaintedAFewTimesASecond)
{
    expectAFewPaintsASecondUnder(
        [](HWND window, QWidget* widget) {
            const auto start = std::chrono::steady_clock::now();
            PostMessageA(window, WM_FLOOD_LINE, 0, 0);
            MSG message;
            while (std::chrono::steady_clock::now() - start < FLOOD_LENGTH) {
                ASSERT_GT(GetMessageA(&message, nullptr, 0, 0), 0);
                PostMessageA(window, WM_FLOOD_LINE, 0, 0);
                DispatchMessageA(&message);
                widget->update();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        },
        "painted on every turn of Qt's events");
}

// Keys the user types are messages like the program's own, but what each changes is painted at
// once, without the moment of quiet that the program's messages wait for: the second key comes
// right after the first key's paint, when no wait for the last paint is due either.
TEST_F(ControlsTest, WhatEachKeyChangesIsPaintedAtOnce)
{
    HWND window = makeRecordingWindow();
    ShowWindow(window, SW_SHOW);
    QWidget* widget = widgetOf(window);
    ASSERT_NE(widget, nullptr);
    runLoopFor(100);
    // The loop above ends on a message of its own, which is not the user's.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    PaintCount paints(widget);

    for (char key : {'a', 'b'}) {
        PostMessageA(window, WM_CHAR, key, 0);
        MSG message;
        ASSERT_GT(GetMessageA(&message, nullptr, 0, 0), 0);
        DispatchMessageA(&message);
        widget->update();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    EXPECT_EQ(paints.count(), 2) << "a key's change waited to be painted";
}

// The same flood in batches, as the reading thread hands datagrams over: the queue runs dry
// between two batches, and a paint at each such moment would wait for the display as often.
TEST_F(ControlsTest, WhileBatchesOfMessagesKeepComingAWindowIsPaintedAFewTimesASecond)
{
    expectAFewPaintsASecondUnder(
        [](HWND window, QWidget* widget) {
            const auto start = std::chrono::steady_clock::now();
            std::thread poster([&] {
                while (std::chrono::steady_clock::now() - start < FLOOD_LENGTH) {
                    for (int i = 0; i < 3; ++i)
                        PostMessageA(window, WM_FLOOD_LINE, 0, 0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                PostMessageA(window, WM_FLOOD_END, 0, 0);
            });
            int handled = 0;
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0 && message.message != WM_FLOOD_END) {
                DispatchMessageA(&message);
                widget->update();
                ++handled;
            }
            poster.join();
            EXPECT_GT(handled, 100) << "too few batches to tell";
        },
        "painted whenever the queue ran dry");
}

TEST_F(ControlsTest, ModuleIconIsDrawnFromItsPaletteAndMask)
{
    static const DWORD palette[] = {0x000000, 0xff8000};
    BYTE pixels[16 * 16];
    std::fill(std::begin(pixels), std::end(pixels), BYTE{1});
    BYTE mask[16 * 4] = {};
    mask[0] = 0x80;
    const IconImage image = {16, 16, palette, 2, pixels, mask};
    const IconResource icons[] = {{1, &image}};
    const ModuleResources module = {nullptr, 0, nullptr, 0, icons, 1, nullptr, 0};

    HICON icon = LoadIconA(&module, MAKEINTRESOURCEA(1));
    ASSERT_NE(icon, nullptr);
    QImage drawn = pictureOf(icon, 16);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0);
    EXPECT_EQ(drawn.pixel(1, 0), qRgb(0xff, 0x80, 0x00));
    EXPECT_EQ(drawn.pixel(15, 15), qRgb(0xff, 0x80, 0x00));
    EXPECT_EQ(LoadIconA(&module, "#2"), nullptr);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(ControlsTest, SystemIconsAndTheArrowAreSharedAndOutliveDestroyIcon)
{
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    HICON logo = LoadIconA(nullptr, IDI_WINLOGO);
    ASSERT_NE(application, nullptr);
    ASSERT_NE(logo, nullptr);
    EXPECT_FALSE(application->icon.isNull());
    EXPECT_TRUE(DestroyIcon(application));
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), application);
    EXPECT_FALSE(LoadIconA(nullptr, IDI_APPLICATION)->icon.isNull());
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

// The desktop has one icon theme, as a desktop's platform theme would name it (Qt's offscreen
// platform names none), and its index file is watched for opens: Qt reads the index of the
// theme as soon as it looks an icon name up in the themes.
class SystemIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::filesystem::path icons = makeTemporaryFolder("quillmere-icon-themes") / "icons";
        const std::filesystem::path theme = icons / "hicolor";
        std::filesystem::create_directories(theme / "16x16" / "apps");
        std::ofstream(theme / "index.theme")
            << "[Icon Theme]\nName=Hicolor\nDirectories=16x16/apps\n\n"
               "[16x16/apps]\nSize=16\nType=Fixed\n";
        indexOpens_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(indexOpens_, 0);
        ASSERT_GE(inotify_add_watch(indexOpens_, (theme / "index.theme").c_str(), IN_OPEN), 0);
        qtApplication();
        QIcon::setThemeSearchPaths({QString::fromStdString(icons.string())});
        QIcon::setThemeName("hicolor");
    }

    void TearDown() override { close(indexOpens_); }

    bool themeIndexRead()
    {
        char events[sizeof(inotify_event) + NAME_MAX + 1];
        return read(indexOpens_, events, sizeof(events)) > 0;
    }

private:
    int indexOpens_ = -1;
};

TEST_F(SystemIconsTest, ApplicationAndLogoAreOnePictureAtBothSystemSizesReadFromNoTheme)
{
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    HICON logo = LoadIconA(nullptr, IDI_WINLOGO);
    ASSERT_NE(application, nullptr);
    ASSERT_NE(logo, nullptr);
    EXPECT_NE(application, logo);
    for (const int size : {32, 16}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(application->icon.availableSizes().contains(QSize(size, size)));
        const QImage picture = pictureOf(application, size);
        EXPECT_EQ(picture.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(picture.pixel(size / 2, size / 2)), 255) << "the picture is drawn";
        EXPECT_EQ(pictureOf(logo, size), picture);
    }
    EXPECT_FALSE(themeIndexRead()) << "an icon theme's index was read";

    // The watch sees a lookup in the themes when there is one.
    QIcon::fromTheme("computer");
    EXPECT_TRUE(themeIndexRead());
}

constexpr char BOX_BEFORE_MAIN[] = "QUILLMERE_TEST_BOX_BEFORE_MAIN";
constexpr int BOX_ANSWERED = 42;

// The network endpoint may show a message box while the process is still being set up; this
// does the same from the test program's own static initialisation, when asked to.
struct BoxBeforeMain {
    BoxBeforeMain()
    {
        if (std::getenv(BOX_BEFORE_MAIN) == nullptr)
            return;
        std::thread closer([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    box->accept();
            });
        });
        int answer = MessageBoxA(nullptr, "WSAStartup failed!", "Initialization Error",
                                 MB_OK | MB_ICONERROR);
        closer.join();
        std::_Exit(answer == IDOK ? BOX_ANSWERED : 1);
    }
} boxBeforeMain;

TEST_F(ControlsTest, MessageBoxWorksBeforeTheMainEntry)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv(BOX_BEFORE_MAIN, "1", 1);
    // The child process ends in its static initialisation, before it gets here.
    EXPECT_EXIT(std::_Exit(0), ::testing::ExitedWithCode(BOX_ANSWERED), "");
    unsetenv(BOX_BEFORE_MAIN);
}

} // namespace
} // namespace ui_test
