// The host report: since when this program runs, in the user's locale, and which system the
// machine runs.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSysInfo>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/process_handles.h"
#include "talk/host_report.h"

namespace {

// Wednesday, 23 December 2026, 22:23:20.
constexpr SYSTEMTIME START = {2026, 12, 3, 23, 22, 23, 20, 0};

struct OnSinceCase {
    const char* locale;
    const char* line;
};

void PrintTo(const OnSinceCase& onSince, std::ostream* out)
{
    *out << onSince.locale;
}

// The locale is read once, at its first use, so every case runs as a test of its own.
class OnSinceLine : public ::testing::TestWithParam<OnSinceCase> { };

// The long date where it fits its 31 characters, else the short one; the time with seconds.
TEST_P(OnSinceLine, ShowsTheStartInTheUsersLocale)
{
    setenv("LC_ALL", GetParam().locale, 1);
    startTime = START;
    char line[128];
    writeOnSinceLine(line);
    EXPECT_STREQ(line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, OnSinceLine,
    ::testing::Values(
        OnSinceCase{"C", "On since\tWednesday, 23 December 2026 22:23:20\n"},
        OnSinceCase{"de_DE.UTF-8", "On since\tMittwoch, 23. Dezember 2026 22:23:20\n"},
        OnSinceCase{"en_US.UTF-8", "On since\tWednesday, December 23, 2026 10:23:20 PM\n"},
        // "quarta-feira, 23 de dezembro de 2026" is 36 characters.
        OnSinceCase{"pt_BR.UTF-8", "On since\t23/12/2026 22:23:20\n"},
        // "среда, 23 декабря 2026 г." is 25 bytes in 1251.
        OnSinceCase{"ru_RU.UTF-8",
                    "On since\t\xF1\xF0\xE5\xE4\xE0, 23 "
                    "\xE4\xE5\xEA\xE0\xE1\xF0\xFF 2026 \xE3. 22:23:20\n"},
        // Persian digits are not in 1256: "چهارشنبه ۲۳ دسامبر ۲۰۲۶" leaves as UTF-8, 43 bytes.
        OnSinceCase{"fa_IR.UTF-8", "On since\t۲۰۲۶/۱۲/۲۳ ۲۲:۲۳:۲۰\n"}),
    [](const auto& info) {
        std::string name = info.param.locale;
        return name.substr(0, name.find('.'));
    });

// The kernel's release numbers, "6.1.0-18-amd64" as 6.1.0.
std::string kernelVersion()
{
    QRegularExpressionMatch numbers =
        QRegularExpression(R"(^(\d+)\.(\d+)(?:\.(\d+))?)").match(QSysInfo::kernelVersion());
    if (!numbers.hasMatch())
        return "";
    QString patch = numbers.captured(3).isEmpty() ? QStringLiteral("0") : numbers.captured(3);
    return (numbers.captured(1) + '.' + numbers.captured(2) + '.' + patch).toStdString();
}

TEST(OperatingSystemLine, NamesLinuxWithTheKernelVersion)
{
    std::string version = kernelVersion();
    ASSERT_FALSE(version.empty()) << "kernel version unreadable: "
                                  << QSysInfo::kernelVersion().toStdString();
    char line[128];
    writeOperatingSystemLine(line);
    EXPECT_EQ(std::string(line), "Operating system\tLinux " + version + "\n");
}

// The report is the two lines back to back; in a locale whose long date is too long for it
// the report still stays within its 138 characters and writes nothing behind its terminator.
TEST(HostReport, IsBothLinesAndStaysWithinItsRoom)
{
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    startTime = START;
    char report[512];
    std::memset(report, 'X', sizeof report);
    buildHostReport(report);

    std::size_t length = std::strlen(report);
    EXPECT_LE(length, 138u);
    EXPECT_EQ(std::string(report),
              "On since\t23/12/2026 22:23:20\nOperating system\tLinux " + kernelVersion() + "\n");
    EXPECT_EQ(std::string(report + length + 1, sizeof report - length - 1),
              std::string(sizeof report - length - 1, 'X'));
}

} // namespace
