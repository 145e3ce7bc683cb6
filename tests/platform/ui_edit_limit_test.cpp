// EM_LIMITTEXT on an edit box: the limit counts the bytes of the text in the user's code page,
// or in UTF-8 where the code page cannot carry it, and a character that does not fit whole is
// refused, whether typed or pasted.
#include <QLineEdit>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/ansi_text.h"
#include "support/ui_fixture.h"

namespace ui_test {
namespace {

constexpr int LIMIT = 127;

struct Typed {
    QString typed;
    QString kept;
};

class EditLimitTest : public UiTest {
protected:
    void SetUp() override
    {
        setenv("LC_ALL", locale(), 1);
        UiTest::SetUp();
        dialog = openTalkDialog();
        SendDlgItemMessageA(dialog, TEST_EDIT, EM_LIMITTEXT, LIMIT, 0);
        edit = static_cast<QLineEdit*>(widgetOf(GetDlgItem(dialog, TEST_EDIT)));
    }

    virtual const char* locale() const { return "en_US.UTF-8"; }

    // Real key presses, handed to the edit box by the dialog manager as the program's loop does.
    void type(const QString& text)
    {
        for (QChar character : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
            runQueued([this](MSG* message) { return IsDialogMessageA(dialog, message) != 0; });
        }
    }

    void expectTypingKeeps(const Typed& text)
    {
        SetDlgItemTextA(dialog, TEST_EDIT, "");
        type(text.typed);
        EXPECT_EQ(edit->text(), text.kept) << locale();
        char bytes[256] = "";
        GetDlgItemTextA(dialog, TEST_EDIT, bytes, sizeof bytes);
        EXPECT_EQ(ansiToQString(bytes), text.kept) << locale();
        EXPECT_LE(std::strlen(bytes), static_cast<std::size_t>(LIMIT));
    }

    HWND dialog = nullptr;
    QLineEdit* edit = nullptr;
};

struct LocaleTexts {
    const char* locale;
    std::vector<Typed> texts;
};

class EditLimitInLocale : public EditLimitTest, public ::testing::WithParamInterface<LocaleTexts> {
protected:
    const char* locale() const override { return GetParam().locale; }
};

TEST_P(EditLimitInLocale, TypingStopsAtTheByteLimitBetweenCharacters)
{
    for (const Typed& text : GetParam().texts)
        expectTypingKeeps(text);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, EditLimitInLocale,
    ::testing::Values(
        // ü and € are one byte in 1252; 日 is not in it, so a text with 日 is UTF-8, where 日
        // takes three bytes and ü two.
        LocaleTexts{"en_US.UTF-8",
                    {{QString(160, 'x'), QString(127, 'x')},
                     {QString(160, u'ü'), QString(127, u'ü')},
                     {QString(130, u'€'), QString(127, u'€')},
                     {"a" + QString(50, u'日'), "a" + QString(42, u'日')},
                     {QString(100, u'ü') + u'日', QString(100, u'ü')},
                     {"short", "short"}}},
        // In 932 日 takes two bytes: a 64th would end at byte 128. ｱ takes one.
        LocaleTexts{"ja_JP.UTF-8",
                    {{QString(70, u'日'), QString(63, u'日')},
                     {QString(63, u'日') + u'ｱ', QString(63, u'日') + u'ｱ'},
                     {"a" + QString(70, u'日'), "a" + QString(63, u'日')}}},
        // Cyrillic is one byte in 1251.
        LocaleTexts{"ru_RU.UTF-8", {{QString(130, u'ж'), QString(127, u'ж')}}}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, 5); });

// A paste in the middle keeps what fits of the pasted text and all that was there; a
// character that would take the text out of the code page and over the limit stays out.
TEST_F(EditLimitTest, PasteKeepsTheTextAroundItAndWhatFitsOfItself)
{
    type("<>");
    edit->setCursorPosition(1);
    edit->insert(QString(200, u'é'));
    EXPECT_EQ(edit->text(), "<" + QString(125, u'é') + ">");
    EXPECT_EQ(edit->cursorPosition(), 126);

    edit->setCursorPosition(1);
    edit->insert(QString(QChar(u'é')));
    EXPECT_EQ(edit->text(), "<" + QString(125, u'é') + ">") << "full";

    SetDlgItemTextA(dialog, TEST_EDIT, "<>");
    edit->setCursorPosition(1);
    edit->insert(QString(30, u'é'));
    edit->insert(QStringLiteral("😀"));
    EXPECT_EQ(edit->text(), "<" + QString(30, u'é') + "😀>") << "66 bytes in UTF-8";
    edit->insert(QString(40, u'é'));
    EXPECT_EQ(edit->text(), "<" + QString(30, u'é') + "😀" + QString(30, u'é') + ">")
        << "UTF-8 leaves room for 30 more";
}

TEST_F(EditLimitTest, ZeroLiftsTheLimit)
{
    SendDlgItemMessageA(dialog, TEST_EDIT, EM_LIMITTEXT, 0, 0);
    type(QString(200, 'x'));
    EXPECT_EQ(edit->text().size(), 200);
}

} // namespace
} // namespace ui_test
