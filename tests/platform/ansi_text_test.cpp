#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/kernel/ansi_text.h"
#include "platform/user_interface.h"

namespace {

struct DecodeCase {
    const char* bytes;
    const char16_t* shown;
};

// Whole texts decide: valid UTF-8 reads as UTF-8, anything else byte by byte as Windows-1252.
TEST(AnsiText, ReadsUtf8OrElseWindows1252)
{
    const DecodeCase cases[] = {
        {"Hello", u"Hello"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC \xF0\x9F\x98\x80",
         u"Grüße € 😀"},
        {"Gr\xFC\xDF"
         "e",
         u"Grüße"},
        {"\x80 \x93quoted\x94 \x85", u"€ “quoted” …"},
        {"\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D"},
        {"\xC0\xAF", u"À¯"},                // overlong form of '/'
        {"\xED\xA0\x80", u"í\u00A0€"},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", u"ô\u0090€€"}, // above U+10FFFF
        {"\xC3\xA9\xE9", u"Ã©é"},           // one invalid byte makes the whole text 1252
        {"abc\xE2\x82", u"abcâ‚"},          // a character cut off at the end
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(ansiToQString(c.bytes), QString::fromUtf16(c.shown)) << c.bytes;
}

TEST(AnsiText, ReadsOnlyTheGivenLength)
{
    EXPECT_EQ(ansiToQString("abcdef", 3), QStringLiteral("abc"));
    EXPECT_EQ(ansiToQString("\xC3\xA9xyz", 2), QStringLiteral("é"));
    EXPECT_TRUE(ansiToQString(nullptr).isEmpty());
    EXPECT_TRUE(ansiToQString("abc", 0).isEmpty());
}

struct CutCase {
    const char* text;
    int maxBytes;
    int expected;
};

TEST(AnsiText, CutsNeverInsideACharacter)
{
    const CutCase cases[] = {
        {"abcdef", 3, 3},
        {"ab", 5, 2},
        {"a\xC3\xA9", 2, 1},
        {"a\xC3\xA9", 3, 3},
        {"\xE2\x82\xAC\xE2\x82\xAC", 4, 3},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, 3},
        {"\xF0\x9F\x98\x80x", 3, 0},
        {"caf\xE9s", 4, 4},      // Windows-1252: every byte is a character
        {"a\xC3\xA9\xFF", 2, 2}, // invalid beyond the limit: still Windows-1252
        {"abc", 0, 0},
    };
    for (const CutCase& c : cases)
        EXPECT_EQ(ansiCutLength(c.text, c.maxBytes), c.expected) << c.text << " / " << c.maxBytes;
}

// CharNextA steps over whole characters of UTF-8 text, byte by byte through Windows-1252 text,
// and stays on the terminator.
TEST(AnsiText, NextCharacterStepsOverWholeCharacters)
{
    struct StepCase {
        const char* text;
        int expected;
    };
    const StepCase cases[] = {
        {"ab", 1},
        {"\xC3\xBCr", 2},
        {"\xE6\x97\xA5x", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xC4RGER", 1},     // Windows-1252
        {"\xC3\xBC\xFF", 1}, // invalid further on: the rest reads as Windows-1252
        {"\xE6\x97", 1},     // a character cut off by the terminator
        {"", 0},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(CharNextA(c.text) - c.text, c.expected) << c.text;
}

TEST(AnsiText, WritesUtf8CutToTheBuffer)
{
    const QString text = QStringLiteral("Grüße"); // G r ü(2) ß(2) e: 7 bytes
    char buffer[16];
    EXPECT_EQ(qStringToAnsi(text, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer,
                 "Gr\xC3\xBC\xC3\x9F"
                 "e");
    EXPECT_EQ(qStringToAnsi(text, buffer, 4), 2);
    EXPECT_STREQ(buffer, "Gr");
    EXPECT_EQ(qStringToAnsi(text, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Gr\xC3\xBC");
    EXPECT_EQ(qStringToAnsi(text, buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'x';
    EXPECT_EQ(qStringToAnsi(text, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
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
