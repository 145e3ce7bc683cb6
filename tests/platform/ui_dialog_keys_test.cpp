#include <QLineEdit>
#include <QPushButton>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

class DialogKeysTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dialog = openTalkDialog();
        ASSERT_NE(dialog, nullptr);
        QApplication::processEvents();
        received().clear();
    }

    // The program's loop: the dialog's handling first, then translation and dispatch.
    std::function<bool(MSG*)> toDialog(HWND target)
    {
        return [target](MSG* message) { return IsDialogMessageA(target, message) != FALSE; };
    }

    std::vector<WORD> commands()
    {
        std::vector<WORD> ids;
        for (const Received& one : receivedOf(WM_COMMAND)) {
            if (one.window == dialog)
                ids.push_back(commandId(one.wParam));
        }
        return ids;
    }

    QWidget* control(int id) { return widgetOf(GetDlgItem(dialog, id)); }

    void typeInFocus(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, static_cast<Qt::Key>(key), modifiers);
    }

    HWND dialog = nullptr;
};

TEST_F(DialogKeysTest, EnterInTheEditBoxSendsIdokThroughIsDialogMessage)
{
    QTest::keyClick(control(TEST_EDIT), Qt::Key_Return);
    EXPECT_TRUE(commands().empty()) << "nothing happens before the loop hands the key on";
    runQueued(toDialog(dialog));

    ASSERT_EQ(commands(), std::vector<WORD>{IDOK});
    EXPECT_EQ(notificationCode(receivedOf(WM_COMMAND)[0].wParam), 0);
}

TEST_F(DialogKeysTest, EnterDispatchedWithoutDialogHandlingSendsNothing)
{
    QTest::keyClick(control(TEST_EDIT), Qt::Key_Return);
    runQueued();

    EXPECT_TRUE(commands().empty());
}

TEST_F(DialogKeysTest, AnotherDialogDeclinesTheKey)
{
    HWND other = openTalkDialog();
    QTest::keyClick(control(TEST_EDIT), Qt::Key_Return);
    std::vector<BOOL> answers;
    runQueued([&](MSG* message) {
        answers.push_back(IsDialogMessageA(other, message));
        return false;
    });

    EXPECT_TRUE(commands().empty());
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.front(), FALSE);
}

TEST_F(DialogKeysTest, EscapeSendsIdcancel)
{
    QTest::keyClick(control(TEST_EDIT), Qt::Key_Escape);
    runQueued(toDialog(dialog));

    EXPECT_EQ(commands(), std::vector<WORD>{IDCANCEL});
}

TEST_F(DialogKeysTest, CloseBoxSendsIdcancel)
{
    widgetOf(dialog)->close();
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the procedure decides, not Qt";
    runQueued(toDialog(dialog));

    EXPECT_EQ(commands(), std::vector<WORD>{IDCANCEL});
}

TEST_F(DialogKeysTest, EnterOnAFocusedButtonSendsThatButtonsCommand)
{
    SetFocus(GetDlgItem(dialog, TEST_RING));
    QTest::keyClick(control(TEST_RING), Qt::Key_Return);
    runQueued(toDialog(dialog));

    EXPECT_EQ(commands(), std::vector<WORD>{TEST_RING});
}

TEST_F(DialogKeysTest, TabMovesTheFocusInTemplateOrder)
{
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, TEST_EDIT))
        << "WM_INITDIALOG's TRUE focuses the first stop";
    std::vector<int> order;
    for (int step = 0; step < 4; ++step) {
        typeInFocus(Qt::Key_Tab);
        runQueued(toDialog(dialog));
        order.push_back(findWindow(GetFocus()) != nullptr ? findWindow(GetFocus())->id : -1);
    }
    EXPECT_EQ(order, (std::vector<int>{IDOK, TEST_RING, TEST_LIST, TEST_EDIT}));

    typeInFocus(Qt::Key_Backtab, Qt::ShiftModifier);
    runQueued(toDialog(dialog));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, TEST_LIST));
}

TEST_F(DialogKeysTest, TabPassesOverHiddenAndDisabledControls)
{
    ShowWindow(GetDlgItem(dialog, TEST_RING), SW_HIDE);
    widgetOf(GetDlgItem(dialog, TEST_LIST))->setEnabled(false);
    SetFocus(GetDlgItem(dialog, IDOK));
    typeInFocus(Qt::Key_Tab);
    runQueued(toDialog(dialog));

    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, TEST_EDIT));
}

TEST_F(DialogKeysTest, TypedTextReachesTheEditBoxWhenDispatched)
{
    QTest::keyClicks(control(TEST_EDIT), "hi there");
    char text[32] = "unchanged";
    GetDlgItemTextA(dialog, TEST_EDIT, text, sizeof(text));
    EXPECT_STREQ(text, "");

    runQueued(toDialog(dialog));
    GetDlgItemTextA(dialog, TEST_EDIT, text, sizeof(text));
    EXPECT_STREQ(text, "hi there");
    EXPECT_TRUE(commands().empty());
}

// A thousand characters typed while the loop is busy elsewhere, more than anyone types ahead
// of a program that has stopped answering, all arrive in their order.
TEST_F(DialogKeysTest, TextTypedAheadOfABusyLoopArrivesWhole)
{
    std::string typed;
    for (int count = 0; count < 1000; ++count)
        typed += static_cast<char>('a' + count % 26);
    QTest::keyClicks(control(TEST_EDIT), QString::fromStdString(typed));

    runQueued(toDialog(dialog));
    std::vector<char> text(typed.size() + 1);
    GetDlgItemTextA(dialog, TEST_EDIT, text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(std::string(text.data()), typed);
}

TEST_F(DialogKeysTest, ClickOnTheDefaultButtonSendsIdok)
{
    QTest::mouseClick(control(IDOK), Qt::LeftButton);
    runQueued(toDialog(dialog));

    EXPECT_EQ(commands(), std::vector<WORD>{IDOK});
}

TEST_F(DialogKeysTest, DefaultButtonIsDrawnAsDefault)
{
    EXPECT_TRUE(static_cast<QPushButton*>(control(IDOK))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(control(TEST_RING))->isDefault());
}

} // namespace
} // namespace ui_test
