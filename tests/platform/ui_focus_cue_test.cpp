// The control that the keyboard moved the focus to shows that it has it, as a Windows dialog
// draws its focus rectangle from the first Tab on.
#include <QImage>
#include <QPushButton>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

class FocusCueTest : public UiTest { };

QImage pictureOf(QWidget* widget)
{
    return widget->grab().toImage();
}

TEST_F(FocusCueTest, ButtonReachedByTabDrawsItsFocus)
{
    HWND dialog = openTalkDialog();
    QApplication::processEvents();
    QWidget* ring = widgetOf(GetDlgItem(dialog, TEST_RING));
    const QImage unfocused = pictureOf(ring);

    // Template order: the edit box, which has the focus first, "S", "R".
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, TEST_EDIT));
    for (int tab = 0; tab < 2; ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        runQueued([&](MSG* message) { return IsDialogMessageA(dialog, message) != 0; });
    }
    ASSERT_TRUE(ring->hasFocus());
    EXPECT_NE(pictureOf(ring), unfocused) << "the focused button looks as it did without focus";
}

} // namespace
} // namespace ui_test
