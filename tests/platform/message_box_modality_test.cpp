// What a message box holds up. A box without an owner holds input from no window, as on
// Windows: the program's other windows take clicks and keys while it is open. And a quit
// request ends a modal wait, box or menu, and still reaches the message loop outside it.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>

#include "support/desktop_fixture.h"

namespace ui_test {
namespace {

// Runs the action once a message box is up, from inside the box's own wait.
void onceBoxIsUp(std::function<void(QMessageBox&)> action)
{
    auto* look = new QTimer(&qtApplication());
    QObject::connect(look, &QTimer::timeout, [look, action] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible()) {
                look->deleteLater();
                look->stop();
                action(*box);
                return;
            }
        }
    });
    look->start(50);
}

// The middle of a dialog's control on the screen.
QPoint controlCentre(HWND dialog, int id)
{
    QWidget* control = widgetOf(GetDlgItem(dialog, id));
    return control->mapToGlobal(control->rect().center());
}

using MessageBoxModality = DesktopTest;

TEST_F(MessageBoxModality, ABoxWithoutOwnerLeavesTheOtherWindowsInUse)
{
    const HWND chat = openTalkDialog();
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(chat); }));
    received().clear();
    QString typed;
    bool ringWhileOpen = false;
    onceBoxIsUp([&](QMessageBox& box) {
        const QPoint edit = controlCentre(chat, TEST_EDIT);
        const QPoint ring = controlCentre(chat, TEST_RING);
        desktop.click(edit.x(), edit.y());
        desktop.typeText("hello");
        desktop.click(ring.x(), ring.y());
        // The clicks and keys arrive through the box's wait.
        for (int waited = 0; waited < 100 && !ringWhileOpen; ++waited) {
            QTest::qWait(50);
            for (const Received& one : receivedOf(WM_COMMAND))
                ringWhileOpen = ringWhileOpen || commandId(one.wParam) == TEST_RING;
        }
        typed = qobject_cast<QLineEdit*>(widgetOf(GetDlgItem(chat, TEST_EDIT)))->text();
        box.button(QMessageBox::Ok)->click();
    });

    EXPECT_EQ(MessageBoxA(nullptr, "Socket binding failed!", "Initialization Error",
                          MB_OK | MB_ICONERROR),
              IDOK);
    EXPECT_EQ(typed, QStringLiteral("hello")) << "the keys were dropped";
    EXPECT_TRUE(ringWhileOpen) << "the click on \"R\" was dropped";
}

class QuitInModalWait : public UiTest {
protected:
    // A wait that the quit request did not end is ended after a while all the same, noting so.
    void endLeftOverWait()
    {
        QTimer::singleShot(3000, [this] {
            if (QWidget* open = QApplication::activePopupWidget()) {
                leftOpen = true;
                open->close();
            }
            if (QWidget* open = QApplication::activeModalWidget()) {
                leftOpen = true;
                open->close();
            }
        });
    }

    // After the wait has ended, the loop takes the quit request with its code.
    static void expectQuitForTheLoop()
    {
        MSG message{};
        EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), FALSE);
        EXPECT_EQ(message.message, WM_QUIT);
        EXPECT_EQ(message.wParam, 3u);
    }

    bool leftOpen = false;
};

TEST_F(QuitInModalWait, EndsAMessageBoxAndReachesTheLoopOutside)
{
    QTimer::singleShot(100, [] { PostQuitMessage(3); });
    endLeftOverWait();
    EXPECT_EQ(MessageBoxA(nullptr, "Socket binding failed!", "Initialization Error",
                          MB_OK | MB_ICONERROR),
              IDOK);
    EXPECT_FALSE(leftOpen) << "the quit request did not end the box";
    expectQuitForTheLoop();
}

TEST_F(QuitInModalWait, EndsAPopupMenuAndReachesTheLoopOutside)
{
    const HWND owner = makeRecordingWindow();
    HMENU menu = CreatePopupMenu();
    InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 40, "Chat");
    QTimer::singleShot(100, [] { PostQuitMessage(3); });
    endLeftOverWait();
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 100, 100, 0, owner, nullptr));
    EXPECT_FALSE(leftOpen) << "the quit request did not end the menu";
    expectQuitForTheLoop();
    DestroyMenu(menu);
}

} // namespace
} // namespace ui_test
