// The keys that ask for a context menu, as Windows has them: the Menu key (on release) and
// Shift+F10 reach the window as WM_CONTEXTMENU with the keyboard's position, -1, once each.
#include <QContextMenuEvent>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

class ContextMenuKeysTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = openHostsLikeWindow();
        ShowWindow(window, SW_SHOW);
        list = widgetOf(GetDlgItem(window, TEST_LIST));
        received().clear();
    }

    std::vector<Received> menuRequests()
    {
        runQueued();
        return receivedOf(WM_CONTEXTMENU);
    }

    HWND window = nullptr;
    QWidget* list = nullptr;
};

TEST_F(ContextMenuKeysTest, MenuKeyAndShiftF10AskOnceWithTheKeyboardPosition)
{
    QTest::keyClick(list, Qt::Key_Menu);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_F10);
    const std::vector<Received> requests = menuRequests();
    ASSERT_EQ(requests.size(), 2u);
    for (const Received& request : requests) {
        EXPECT_EQ(request.window, window) << "the list leaves the request to its window";
        EXPECT_EQ(static_cast<short>(LOWORD(request.lParam)), -1);
        EXPECT_EQ(static_cast<short>(HIWORD(request.lParam)), -1);
    }
}

// A desktop that turns the Menu key into a menu request of its own (X11 does) must not make
// a second one: the key's own message brings it.
TEST_F(ContextMenuKeysTest, TheDesktopsKeyboardMenuRequestIsLeftToTheKey)
{
    QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                   list->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list, &fromKeyboard);
    EXPECT_TRUE(menuRequests().empty());

    QContextMenuEvent fromMouse(QContextMenuEvent::Mouse, QPoint(5, 5),
                                list->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list, &fromMouse);
    EXPECT_EQ(menuRequests().size(), 1u);
}

} // namespace
} // namespace ui_test
