#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"

namespace {

// Wednesday, 24 December 2025, 14:05:09.
constexpr SYSTEMTIME christmasEve = {2025, 12, 3, 24, 14, 5, 9, 0};

// The formats follow Qt's system locale, which Qt takes from the environment once per
// process; every test case runs in a process of its own.
void useLocale(const char* locale)
{
    setenv("LC_ALL", locale, 1);
    setenv("LANG", locale, 1);
}

struct LocaleCase {
    const char* locale;
    const char* longDate;
    const char* time;
};

void PrintTo(const LocaleCase& c, std::ostream* out)
{
    *out << c.locale;
}

class LocalFormats : public ::testing::TestWithParam<LocaleCase> { };

TEST_P(LocalFormats, LongDateAndTimeWithSeconds)
{
    const LocaleCase& c = GetParam();
    useLocale(c.locale);
    char date[64];
    char time[64];
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &christmasEve, nullptr, date,
                             sizeof date),
              static_cast<int>(std::strlen(c.longDate)) + 1);
    EXPECT_STREQ(date, c.longDate);
    EXPECT_EQ(GetTimeFormatA(0, 0, &christmasEve, nullptr, time, sizeof time),
              static_cast<int>(std::strlen(c.time)) + 1);
    EXPECT_STREQ(time, c.time);
}

// The last two put the time zone, which goes, before the time and in brackets. The texts are
// in the locale's code page: "2025年12月24日星期三" in 936; the Persian digits are not in 1256,
// so Persian dates leave as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Locales, LocalFormats,
    ::testing::Values(LocaleCase{"de_DE.UTF-8", "Mittwoch, 24. Dezember 2025", "14:05:09"},
                      LocaleCase{"en_US.UTF-8", "Wednesday, December 24, 2025", "2:05:09 PM"},
                      LocaleCase{"zh_CN.UTF-8",
                                 "2025\xC4\xEA"
                                 "12\xD4\xC2"
                                 "24\xC8\xD5\xD0\xC7\xC6\xDA\xC8\xFD",
                                 "14:05:09"},
                      LocaleCase{"fa_IR.UTF-8", "چهارشنبه ۲۴ دسامبر ۲۰۲۵", "۱۴:۰۵:۰۹"}),
    [](const auto& info) { return std::string(info.param.locale).substr(0, 5); });

// "среда, 24 декабря 2025 г." takes 25 bytes in 1251, "2025年12月24日星期三" 18 in 936.
TEST(LocalFormats, TooSmallBufferHoldsWhatFitsBetweenCharactersAndFails)
{
    useLocale("ru_RU.UTF-8");
    char date[21];
    EXPECT_EQ(GetDateFormatA(0, DATE_LONGDATE, &christmasEve, nullptr, date, sizeof date), 0);
    EXPECT_STREQ(date, "\xF1\xF0\xE5\xE4\xE0, 24 \xE4\xE5\xEA\xE0\xE1\xF0\xFF 20");
    EXPECT_EQ(GetDateFormatA(0, DATE_LONGDATE, &christmasEve, nullptr, nullptr, 0), 26);
}

TEST(LocalFormats, TooSmallBufferSplitsNoDoubleByteCharacter)
{
    useLocale("zh_CN.UTF-8");
    char date[6];
    EXPECT_EQ(GetDateFormatA(0, DATE_LONGDATE, &christmasEve, nullptr, date, sizeof date), 0);
    EXPECT_STREQ(date, "2025") << "年 takes two bytes";
}

// Asked again and in turns, as the host report asks for the start on every info request, each
// date and time reads as its own, also in a buffer too small for a text that fitted before.
TEST(LocalFormats, AskedInTurnsEachReadsAsItsOwn)
{
    useLocale("de_DE.UTF-8");
    const SYSTEMTIME newYear = {2026, 1, 4, 1, 0, 0, 1, 0};
    struct Ask {
        const SYSTEMTIME* when;
        bool time;
        DWORD flags;
        int bufferSize;
        int result;
        const char* text;
    };
    const Ask asks[] = {
        {&christmasEve, false, DATE_LONGDATE, 64, 28, "Mittwoch, 24. Dezember 2025"},
        {&christmasEve, false, 0, 64, 9, "24.12.25"},
        {&newYear, false, DATE_LONGDATE, 64, 27, "Donnerstag, 1. Januar 2026"},
        {&christmasEve, false, DATE_LONGDATE, 9, 0, "Mittwoch"},
        {&christmasEve, false, DATE_LONGDATE, 64, 28, "Mittwoch, 24. Dezember 2025"},
        {&christmasEve, true, 0, 64, 9, "14:05:09"},
        {&newYear, true, 0, 64, 9, "00:00:01"},
        {&christmasEve, true, 0, 64, 9, "14:05:09"},
    };
    for (const Ask& ask : asks) {
        char text[64];
        const int result = ask.time
            ? GetTimeFormatA(0, ask.flags, ask.when, nullptr, text, ask.bufferSize)
            : GetDateFormatA(0, ask.flags, ask.when, nullptr, text, ask.bufferSize);
        EXPECT_EQ(result, ask.result) << ask.text;
        EXPECT_STREQ(text, ask.text);
    }
}

TEST(LocalFormats, InvalidTimesAndPicturesFail)
{
    char text[64] = "unchanged";
    const SYSTEMTIME february30 = {2025, 2, 0, 30, 25, 0, 0, 0};
    EXPECT_EQ(GetDateFormatA(0, DATE_LONGDATE, &february30, nullptr, text, sizeof text), 0);
    EXPECT_EQ(GetTimeFormatA(0, 0, &february30, nullptr, text, sizeof text), 0);
    EXPECT_EQ(GetTimeFormatA(0, 0, &christmasEve, "hh", text, sizeof text), 0);
    EXPECT_STREQ(text, "unchanged");
}

TEST(LocalTime, IsNowInTheLocalZone)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::tm taken{};
    taken.tm_year = now.wYear - 1900;
    taken.tm_mon = now.wMonth - 1;
    taken.tm_mday = now.wDay;
    taken.tm_hour = now.wHour;
    taken.tm_min = now.wMinute;
    taken.tm_sec = now.wSecond;
    taken.tm_isdst = local.tm_isdst;
    EXPECT_LE(std::abs(std::difftime(std::mktime(&taken), seconds)), 2.0);
    EXPECT_EQ(now.wDayOfWeek, local.tm_wday);
    EXPECT_LT(now.wMilliseconds, 1000);
}

} // namespace
