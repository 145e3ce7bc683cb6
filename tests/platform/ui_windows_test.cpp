#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QWindow>
#include <cstring>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

class WindowsTest : public UiTest { };

TEST_F(WindowsTest, ClassNamedTemplateGetsItsCreateInsideTheCallAndStaysHidden)
{
    received().clear();
    HWND window = openHostsLikeWindow();
    ASSERT_NE(window, nullptr);

    ASSERT_FALSE(received().empty()) << "no loop ran, so these came during the creation";
    EXPECT_EQ(received()[0].message, WM_CREATE);
    EXPECT_EQ(received()[0].window, window);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, TEST_LIST)));
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(window));
}

TEST_F(WindowsTest, DialogProcedureGetsInitDialogAndAVisibleTemplateIsShown)
{
    received().clear();
    HWND dialog = openTalkDialog();

    std::vector<Received> initDialog = receivedOf(WM_INITDIALOG);
    ASSERT_EQ(initDialog.size(), 1u);
    EXPECT_EQ(initDialog[0].window, dialog);
    EXPECT_EQ(initDialog[0].wParam, reinterpret_cast<WPARAM>(GetDlgItem(dialog, TEST_EDIT)));
    EXPECT_TRUE(IsWindowVisible(dialog));
}

TEST_F(WindowsTest, ControlsAreMadeInTemplateOrder)
{
    HWND dialog = openTalkDialog();
    std::vector<int> ids;
    for (HWND child : findWindow(dialog)->children)
        ids.push_back(findWindow(child)->id);

    EXPECT_EQ(ids, (std::vector<int>{TEST_EDIT, IDOK, TEST_RING, TEST_LIST}));
    EXPECT_EQ(GetDlgItem(dialog, 4711), nullptr);
}

TEST_F(WindowsTest, EarlierControlsStandAboveLaterOnesWhereTheyOverlap)
{
    HWND dialog = openTalkDialog();
    QObjectList stacking = widgetOf(dialog)->children();
    auto height = [&](int id) { return stacking.indexOf(widgetOf(GetDlgItem(dialog, id))); };

    EXPECT_GT(height(TEST_EDIT), height(TEST_LIST)) << "Qt stacks later children on top";
    EXPECT_GT(height(IDOK), height(TEST_LIST));
    EXPECT_GT(height(TEST_EDIT), height(IDOK));
}

TEST_F(WindowsTest, DialogValueReadsBackUnchanged)
{
    HWND dialog = openTalkDialog();
    HWND hosts = openHostsLikeWindow();
    for (LONG_PTR value : {0, 17, 63, -5}) {
        SetWindowLongPtrA(dialog, DWLP_USER, value);
        SetWindowLongPtrA(hosts, DWLP_USER, value + 1);
        EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_USER), value);
        EXPECT_EQ(GetWindowLongPtrA(hosts, DWLP_USER), value + 1);
    }
}

TEST_F(WindowsTest, ExtraBytesHoldWhatTheClassAskedFor)
{
    registerRecordingClass("Sixteen Extra", 16);
    HWND window = CreateWindowExA(0, "sixteen extra", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr) << "class names compare without regard to case";

    EXPECT_EQ(SetWindowLongPtrA(window, 0, 11), 0);
    EXPECT_EQ(SetWindowLongPtrA(window, 8, 22), 0);
    EXPECT_EQ(SetWindowLongPtrA(window, 0, 33), 11);
    EXPECT_EQ(GetWindowLongPtrA(window, 8), 22);
    EXPECT_EQ(SetWindowLongPtrA(window, 12, 44), 0);
    EXPECT_EQ(GetWindowLongPtrA(window, 12), 0);
}

TEST_F(WindowsTest, ARegisteredClassCannotBeRegisteredTwice)
{
    EXPECT_NE(registerClass("Twice", recordingWindowProc), 0);
    EXPECT_EQ(registerClass("twice", recordingWindowProc), 0);
    WNDCLASSEXA windowClass{};
    windowClass.lpfnWndProc = recordingWindowProc;
    windowClass.lpszClassName = "Badly Sized";
    windowClass.cbSize = 12;
    EXPECT_EQ(RegisterClassExA(&windowClass), 0);
}

// What fits goes out in the code page (1252 here) where it carries all of it, else in UTF-8.
TEST_F(WindowsTest, DialogItemTextIsCutWithoutSplittingACharacter)
{
    HWND dialog = openTalkDialog();
    SetDlgItemTextA(dialog, TEST_EDIT,
                    "a\xc3\xb1\xe6\x97\xa5"
                    "b"); // "añ日b" in UTF-8
    struct Case {
        int size;
        const char* text;
    };
    for (Case one : {Case{1, ""}, Case{2, "a"}, Case{3, "a\xf1"}, Case{6, "a\xf1"},
                     Case{7, "a\xc3\xb1\xe6\x97\xa5"},
                     Case{9,
                          "a\xc3\xb1\xe6\x97\xa5"
                          "b"}}) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof(buffer));
        UINT copied = GetDlgItemTextA(dialog, TEST_EDIT, buffer, one.size);
        EXPECT_STREQ(buffer, one.text) << "buffer of " << one.size;
        EXPECT_EQ(copied, std::strlen(one.text));
    }
    SetDlgItemTextA(dialog, TEST_EDIT, "");
    char buffer[8] = "x";
    EXPECT_EQ(GetDlgItemTextA(dialog, TEST_EDIT, buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(WindowsTest, TextsFromOutsideShowAsPlainText)
{
    HWND splash = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(SPLASH_LIKE_DIALOG), nullptr,
                                     nullptr, 0);
    HWND talk = openTalkDialog();
    SetDlgItemTextA(splash, TEST_INFO_TEXT, "<b>x</b> & y");
    SetWindowTextA(talk, "Chat Window (a[*]b)");
    QApplication::processEvents();

    auto* label = static_cast<QLabel*>(widgetOf(GetDlgItem(splash, TEST_INFO_TEXT)));
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), "<b>x</b> & y");
    EXPECT_EQ(widgetOf(talk)->windowHandle()->title(), "Chat Window (a[*]b)");
    char title[80];
    GetWindowTextA(talk, title, sizeof(title));
    EXPECT_STREQ(title, "Chat Window (a[*]b)");
}

TEST_F(WindowsTest, DestroyingAWindowTellsItAndItsChildrenAndEndsTheirHandles)
{
    HWND hosts = openHostsLikeWindow();
    HWND list = GetDlgItem(hosts, TEST_LIST);
    HWND owned = openTalkDialog();
    DestroyWindow(owned);
    owned = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(TALK_DIALOG), hosts,
                               recordingDialogProc, 0);
    SetTimer(hosts, 21, 10, nullptr);
    received().clear();

    EXPECT_TRUE(DestroyWindow(hosts));
    runLoopFor(50);

    EXPECT_FALSE(IsWindow(hosts));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_FALSE(IsWindow(owned)) << "owned windows go with their owner";
    ASSERT_EQ(receivedOf(WM_DESTROY).size(), 2u);
    EXPECT_EQ(receivedOf(WM_DESTROY)[0].window, owned);
    EXPECT_EQ(receivedOf(WM_DESTROY)[1].window, hosts);
    EXPECT_TRUE(receivedOf(WM_TIMER).empty());
    EXPECT_FALSE(DestroyWindow(hosts));
}

LRESULT CALLBACK refusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return message == WM_CREATE ? -1 : DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(WindowsTest, CreateAnsweredWithMinusOneFailsTheCreation)
{
    registerClass("Refusing", refusingProc);

    EXPECT_EQ(CreateWindowExA(0, "Refusing", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(CreateWindowExA(0, "No Such Class", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
}

TEST_F(WindowsTest, FocusFollowsSetFocus)
{
    HWND dialog = openTalkDialog();
    QApplication::processEvents();
    HWND ring = GetDlgItem(dialog, TEST_RING);

    EXPECT_EQ(SetFocus(ring), GetDlgItem(dialog, TEST_EDIT));
    EXPECT_EQ(GetFocus(), ring);
}

TEST_F(WindowsTest, StylesBecomeWindowFlags)
{
    HWND hosts = openHostsLikeWindow();
    HWND talk = openTalkDialog();
    HWND splash = CreateDialogParamA(&testResources, MAKEINTRESOURCEA(SPLASH_LIKE_DIALOG), nullptr,
                                     nullptr, 0);

    Qt::WindowFlags hostsFlags = widgetOf(hosts)->windowFlags();
    EXPECT_EQ(hostsFlags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(hostsFlags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(hostsFlags & Qt::WindowTitleHint);
    EXPECT_FALSE(hostsFlags & Qt::WindowCloseButtonHint) << "no system menu, no close box";
    Qt::WindowFlags talkFlags = widgetOf(talk)->windowFlags();
    EXPECT_EQ(talkFlags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(talkFlags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(talkFlags & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(widgetOf(splash)->windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
}

TEST_F(WindowsTest, RightClickInAChildAsksItsParentForAContextMenu)
{
    HWND hosts = openHostsLikeWindow();
    HWND list = GetDlgItem(hosts, TEST_LIST);
    MoveWindow(list, 0, 0, 100, 60, TRUE);
    MoveWindow(hosts, 10, 10, 110, 100, TRUE);
    ShowWindow(hosts, SW_SHOW);
    auto* listWidget = static_cast<QListWidget*>(widgetOf(list));
    received().clear();
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              listWidget->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(listWidget->viewport(), &request);
    runQueued();

    ASSERT_EQ(receivedOf(WM_CONTEXTMENU).size(), 1u);
    EXPECT_EQ(receivedOf(WM_CONTEXTMENU)[0].window, hosts);
    EXPECT_EQ(receivedOf(WM_CONTEXTMENU)[0].wParam, reinterpret_cast<WPARAM>(list));
}

} // namespace
} // namespace ui_test
