// EM_LIMITTEXT on an edit box: the limit counts the bytes of the UTF-8 text, and a character
// that does not fit whole is refused, whether typed or pasted.
#include <QLineEdit>

#include "ui_fixture.h"

namespace ui_test {
namespace {

constexpr int LIMIT = 127;

struct Typed {
    QString typed;
    QString kept;
};

const Typed typedTexts[] = {
    {QString(160, 'x'), QString(127, 'x')},
    // ü is two bytes: a 64th would end at byte 128.
    {QString(79, u'ü'), QString(63, u'ü')},
    // 日 is three bytes: 1 + 42 × 3 = 127 fits exactly.
    {"a" + QString(50, u'日'), "a" + QString(42, u'日')},
    {"short", "short"},
};

class EditLimitTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dialog = openTalkDialog();
        SendDlgItemMessageA(dialog, TEST_EDIT, EM_LIMITTEXT, LIMIT, 0);
        edit = static_cast<QLineEdit*>(widgetOf(GetDlgItem(dialog, TEST_EDIT)));
    }

    // Real key presses, handed to the edit box by the dialog manager as the program's loop does.
    void type(const QString& text)
    {
        for (QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
            runQueued([this](MSG* message) { return IsDialogMessageA(dialog, message) != 0; });
        }
    }

    std::string textOfEdit() const
    {
        char text[256] = "";
        GetDlgItemTextA(dialog, TEST_EDIT, text, sizeof text);
        return text;
    }

    HWND dialog = nullptr;
    QLineEdit* edit = nullptr;
};

TEST_F(EditLimitTest, TypingStopsAtTheByteLimitBetweenCharacters)
{
    for (const Typed& text : typedTexts) {
        SetDlgItemTextA(dialog, TEST_EDIT, "");
        type(text.typed);
        EXPECT_EQ(edit->text(), text.kept);
        EXPECT_EQ(textOfEdit(), text.kept.toStdString());
    }
}

// A paste in the middle keeps what fits of the pasted text and all that was there.
TEST_F(EditLimitTest, PasteKeepsTheTextAroundItAndWhatFitsOfItself)
{
    type("<>");
    edit->setCursorPosition(1);
    edit->insert(QString(100, u'é'));
    EXPECT_EQ(edit->text(), "<" + QString(62, u'é') + ">");
    EXPECT_EQ(edit->cursorPosition(), 63);

    edit->insert("z");
    EXPECT_EQ(edit->text(), "<" + QString(62, u'é') + "z>");
    edit->insert(QString(QChar(u'é')));
    EXPECT_EQ(edit->text().toUtf8().size(), LIMIT) << "a character that does not fit stays out";
}

TEST_F(EditLimitTest, ZeroLiftsTheLimit)
{
    SendDlgItemMessageA(dialog, TEST_EDIT, EM_LIMITTEXT, 0, 0);
    type(QString(200, 'x'));
    EXPECT_EQ(edit->text().size(), 200);
}

} // namespace
} // namespace ui_test
