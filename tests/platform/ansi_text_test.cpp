#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/kernel/ansi_text.h"
#include "platform/user_interface.h"

namespace {

// The code page of the locale that LC_ALL, else LC_CTYPE, else LANG names.
TEST(AnsiText, CodePageFollowsTheLocaleOfCharacters)
{
    struct Case {
        const char* locale;
        unsigned codePage;
    };
    const Case cases[] = {
        {"C", 1252},           {"POSIX", 1252},
        {"C.UTF-8", 1252},     {"", 1252},
        {"en_US.UTF-8", 1252}, {"de_DE", 1252},
        {"fr_FR@euro", 1252},  {"pl_PL.UTF-8", 1250},
        {"cs_CZ", 1250},       {"hu_HU.UTF-8", 1250},
        {"ru_RU.UTF-8", 1251}, {"uk_UA", 1251},
        {"sr_RS", 1251},       {"sr_RS@latin", 1250},
        {"uz_UZ", 1254},       {"uz_UZ@cyrillic", 1251},
        {"el_GR.UTF-8", 1253}, {"tr_TR", 1254},
        {"he_IL", 1255},       {"ar_EG.UTF-8", 1256},
        {"fa_IR", 1256},       {"lt_LT", 1257},
        {"et_EE", 1257},       {"vi_VN", 1258},
        {"th_TH.UTF-8", 874},  {"ja_JP.UTF-8", 932},
        {"zh_CN.UTF-8", 936},  {"zh_SG", 936},
        {"zh_TW.UTF-8", 950},  {"zh_HK", 950},
        {"ko_KR.EUC-KR", 949}, {"hi_IN", 1252},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codePageOfLocale(c.locale), c.codePage) << c.locale;
}

TEST(AnsiText, TheUsersCodePageTakesLcAllThenLcCtypeThenLang)
{
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        unsigned codePage;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 1252},
        {nullptr, nullptr, "ru_RU.UTF-8", 1251},
        {nullptr, "el_GR.UTF-8", "ru_RU.UTF-8", 1253},
        {"ja_JP.UTF-8", "el_GR.UTF-8", "ru_RU.UTF-8", 932},
        {"", "", "pl_PL.UTF-8", 1250}, // empty ones do not count
    };
    for (const Case& c : cases) {
        const std::pair<const char*, const char*> variables[] = {
            {"LC_ALL", c.all}, {"LC_CTYPE", c.ctype}, {"LANG", c.lang}};
        for (const auto& [name, value] : variables) {
            if (value == nullptr)
                unsetenv(name);
            else
                setenv(name, value, 1);
        }
        EXPECT_EQ(ansiCodePage().number(), c.codePage) << c.codePage;
    }
}

struct EncodeCase {
    unsigned codePage;
    const char16_t* text;
    const char* bytes;
};

// What the code page carries leaves in it; anything else leaves as UTF-8. Either reads back
// as the text.
TEST(AnsiText, WritesTheCodePageOrElseUtf8)
{
    const EncodeCase cases[] = {
        {1252, u"Grüße €",
         "Gr\xFC\xDF"
         "e \x80"},
        {1252, u"plain", "plain"},
        {1252, u"Grüße 😀",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xF0\x9F\x98\x80"},
        {1252, u"Привет", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        // In 1252 "Ã©" would be C3 A9, which reads as UTF-8 "é".
        {1252, u"Ã©", "\xC3\x83\xC2\xA9"},
        {1251, u"Привет €", "\xCF\xF0\xE8\xE2\xE5\xF2 \x88"},
        {1251, u"Grüße",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {1250, u"Łódź", "\xA3\xF3\x64\x9F"},
        {1253, u"Γειά", "\xC3\xE5\xE9\xDC"},
        {1254, u"İstanbul ğ", "\xDDstanbul \xF0"},
        {1255, u"שלום", "\xF9\xEC\xE5\xED"},
        {1256, u"سلام", "\xD3\xE1\xC7\xE3"},
        {1257, u"Ąžuolas", "\xC0\xFEuolas"},
        {1258, u"Vi\u00EA\u0323t", "Vi\xEA\xF2t"},
        // 1258 has ê and the combining dot below, not the precomposed ệ.
        {1258, u"Vi\u1EC7t", "Vi\xE1\xBB\x87t"},
        {874, u"ไทย", "\xE4\xB7\xC2"},
        {932, u"日本語ｱ", "\x93\xFA\x96\x7B\x8C\xEA\xB1"},
        {936, u"中文", "\xD6\xD0\xCE\xC4"},
        {949, u"한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
        {950, u"中文", "\xA4\xA4\xA4\xE5"},
        {932, u"Привет", "\x84\x50\x84\x82\x84\x79\x84\x72\x84\x75\x84\x84"},
        {936, u"Grüße",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
    };
    for (const EncodeCase& c : cases) {
        const CodePage codePage(c.codePage);
        const QString text = QString::fromUtf16(c.text);
        const QByteArray bytes = codePage.encode(text);
        EXPECT_EQ(bytes.toStdString(), std::string(c.bytes)) << c.codePage;
        EXPECT_EQ(codePage.decode(bytes.constData(), static_cast<int>(bytes.size())), text)
            << c.codePage;
    }
}

struct DecodeCase {
    unsigned codePage;
    const char* bytes;
    const char16_t* shown;
};

// Whole texts decide: valid UTF-8 reads as UTF-8, anything else in the code page.
TEST(AnsiText, ReadsUtf8OrElseTheCodePage)
{
    const DecodeCase cases[] = {
        {1252, "Hello", u"Hello"},
        {1252,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         u"Grüße € 😀"},
        {1252,
         "Gr\xFC\xDF"
         "e",
         u"Grüße"},
        {1252, "\x80 \x93quoted\x94 \x85", u"€ “quoted” …"},
        {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {1252, "\xC0\xAF", u"À¯"},                // overlong form of '/'
        {1252, "\xED\xA0\x80", u"í\u00A0€"},      // a UTF-16 surrogate
        {1252, "\xF4\x90\x80\x80", u"ô\u0090€€"}, // above U+10FFFF
        {1252, "\xC3\xA9\xE9", u"Ã©é"},           // one invalid byte makes the whole text 1252
        {1252, "abc\xE2\x82", u"abcâ‚"},          // a character cut off at the end
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2 \x88", u"Привет €"},
        {1251, "\xD0\x9F\xD1\x80\xD0\xB8", u"При"}, // a Linux copy's UTF-8
        {1253, "\xC3\xE5\xE9\xDC", u"Γειά"},
        {932, "\x93\xFA\x96\x7B\x8C\xEA", u"日本語"},
        {932, "\x93\xFA\x96", u"日\uFFFD"}, // the second byte of 本 is missing
        {949, "\xC7\xD1\xB1\xB9", u"한국"},
    };
    for (const DecodeCase& c : cases) {
        const CodePage codePage(c.codePage);
        EXPECT_EQ(codePage.decode(c.bytes, static_cast<int>(std::strlen(c.bytes))),
                  QString::fromUtf16(c.shown))
            << c.codePage << " " << c.bytes;
    }
}

TEST(AnsiText, ReadsOnlyTheGivenLength)
{
    EXPECT_EQ(ansiToQString("abcdef", 3), QStringLiteral("abc"));
    EXPECT_EQ(ansiToQString("\xC3\xA9xyz", 2), QStringLiteral("é"));
    EXPECT_TRUE(ansiToQString(nullptr).isEmpty());
    EXPECT_TRUE(ansiToQString("abc", 0).isEmpty());
    EXPECT_EQ(CodePage(932).decode("\x93\xFA\x96\x7B", 2), QStringLiteral("日"));
}

struct CutCase {
    unsigned codePage;
    const char* text;
    int maxBytes;
    int expected;
};

TEST(AnsiText, CutsNeverInsideACharacter)
{
    const CutCase cases[] = {
        {1252, "abcdef", 3, 3},
        {1252, "ab", 5, 2},
        {1252, "a\xC3\xA9", 2, 1},
        {1252, "a\xC3\xA9", 3, 3},
        {1252, "\xE2\x82\xAC\xE2\x82\xAC", 4, 3},
        {1252, "\xE2\x82\xAC\xE2\x82\xAC", 5, 3},
        {1252, "\xF0\x9F\x98\x80x", 3, 0},
        {1252, "caf\xE9s", 4, 4},      // Windows-1252: every byte is a character
        {1252, "a\xC3\xA9\xFF", 2, 2}, // invalid beyond the limit: still Windows-1252
        {1252, "abc", 0, 0},
        {1251, "\xCF\xF0\xE8", 2, 2},
        {932, "\x93\xFA\x96\x7B\x8C\xEA", 3, 2}, // 日本語: two bytes each
        {932, "\x93\xFA\x96\x7B\x8C\xEA", 4, 4},
        {932,
         "a\x93\xFA"
         "b",
         2, 1},
        {932, "\xB1\x93\xFA", 2, 1}, // ｱ is one byte, 日 two
        {936, "\xD6\xD0\xCE\xC4", 3, 2},
        {950, "x\xA4\xA4\xA4\xE5", 4, 3},
        {932, "\xE6\x97\xA5\xE6\x9C\xAC", 4, 3}, // UTF-8 日本 in a Japanese locale
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(CodePage(c.codePage).cutLength(c.text, c.maxBytes), c.expected)
            << c.codePage << " " << c.text << " / " << c.maxBytes;
}

// CharNextA steps over whole characters of UTF-8 text and of the code page's text, and stays
// on the terminator.
TEST(AnsiText, NextCharacterStepsOverWholeCharacters)
{
    struct StepCase {
        unsigned codePage;
        const char* text;
        int expected;
    };
    const StepCase cases[] = {
        {1252, "ab", 1},
        {1252, "\xC3\xBCr", 2},
        {1252, "\xE6\x97\xA5x", 3},
        {1252, "\xF0\x9F\x98\x80", 4},
        {1252, "\xC4RGER", 1},     // Windows-1252
        {1252, "\xC3\xBC\xFF", 1}, // invalid further on: the rest reads as Windows-1252
        {1252, "\xE6\x97", 1},     // a character cut off by the terminator
        {1252, "", 0},
        {932, "\x93\xFA\x96\x7B", 2},
        {932, "\xB1\x93\xFA", 1},
        {932, "\x93", 1}, // a lead byte before the terminator
        {936, "\xD6\xD0x", 2},
        {1251, "\xCF\xF0", 1},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(CodePage(c.codePage).characterLength(c.text), c.expected)
            << c.codePage << " " << c.text;
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    const char* japanese = "\x93\xFA\x96\x7B";
    EXPECT_EQ(CharNextA(japanese), japanese + 2);
}

struct WriteCase {
    unsigned codePage;
    const char16_t* text;
    int bufferSize;
    const char* written;
};

// As much as fits, in the form the whole of what fits takes.
TEST(AnsiText, WritesWhatFitsOfTheTextBetweenCharacters)
{
    const WriteCase cases[] = {
        {1252, u"Grüße", 16,
         "Gr\xFC\xDF"
         "e"},
        {1252, u"Grüße", 4, "Gr\xFC"},
        {1252, u"Grüße", 1, ""},
        // The emoji does not fit: what does fits the code page.
        {1252, u"Grüße 😀", 9,
         "Gr\xFC\xDF"
         "e "},
        {1252, u"Grüße 😀", 16,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xF0\x9F\x98\x80"},
        {1252, u"😀😀", 6, "\xF0\x9F\x98\x80"},
        {1251, u"Привет", 4, "\xCF\xF0\xE8"},
        {932, u"日本語", 6, "\x93\xFA\x96\x7B"},
        {932, u"日本語", 5, "\x93\xFA\x96\x7B"},
        {932, u"a日", 4, "a\x93\xFA"},
        {932, u"a日", 3, "a"},
    };
    for (const WriteCase& c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        const int length =
            CodePage(c.codePage).write(QString::fromUtf16(c.text), buffer, c.bufferSize);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.written))) << c.codePage;
        EXPECT_STREQ(buffer, c.written) << c.codePage << " / " << c.bufferSize;
        EXPECT_EQ(buffer[length + 1], '#') << "wrote past the terminator";
    }
    char untouched = 'x';
    EXPECT_EQ(CodePage(1252).write(QStringLiteral("abc"), &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');
}

// The edit box's limit: what fits of the head before the tail, in bytes of the whole text.
TEST(AnsiText, FittingHeadKeepsWhatFitsBeforeTheTail)
{
    struct Case {
        unsigned codePage;
        const char16_t* head;
        const char16_t* tail;
        int maxBytes;
        qsizetype kept;
    };
    const Case cases[] = {
        {1252, u"üüü", u"", 2, 2},    {1252, u"üüü", u"x", 2, 1},  {1252, u"ab", u"xyz", 2, -1},
        {1252, u"ü😀", u"", 4, 1}, // in UTF-8 the emoji would make the whole text six bytes
        {1252, u"😀😀", u"", 5, 2}, // never half a surrogate pair
        {1252, u"😀😀", u"", 8, 4},     {932, u"日本語", u"", 5, 2}, {932, u"日本語", u">", 5, 2},
        {932, u"日本語", u">", 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            CodePage(c.codePage)
                .fittingHead(QString::fromUtf16(c.head), QString::fromUtf16(c.tail), c.maxBytes),
            c.kept)
            << c.codePage << " / " << c.maxBytes;
}

struct CopyCase {
    const char* source;
    int maxLength;
    const char* copied;
};

TEST(StringCopy, CopiesAtMostOneLessThanTheLimitAndATerminator)
{
    const CopyCase cases[] = {
        {"Quillmere II", 64, "Quillmere II"},
        {"Quillmere II", 5, "Quil"},
        {"Quillmere II", 1, ""},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         4, "Gr"},
        {"Gr\xFC\xDF"
         "e",
         4, "Gr\xFC"},
    };
    for (const CopyCase& c : cases) {
        char destination[64];
        std::memset(destination, '#', sizeof destination);
        EXPECT_EQ(lstrcpynA(destination, c.source, c.maxLength), destination);
        EXPECT_STREQ(destination, c.copied) << c.source << " / " << c.maxLength;
        EXPECT_EQ(destination[std::strlen(c.copied) + 1], '#') << "wrote past the terminator";
    }
}

TEST(StringCopy, ZeroLimitWritesNothingAndNullFails)
{
    char destination[4] = "abc";
    EXPECT_EQ(lstrcpynA(destination, "xyz", 0), destination);
    EXPECT_STREQ(destination, "abc");
    EXPECT_EQ(lstrcpynA(nullptr, "xyz", 4), nullptr);
    EXPECT_EQ(lstrcpynA(destination, nullptr, 4), nullptr);
}

} // namespace
