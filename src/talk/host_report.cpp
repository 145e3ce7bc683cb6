#include "talk/host_report.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/process_handles.h"
#include "platform/kernel.h"
#include "platform/linux_platform.h"

namespace {

constexpr int FORMATTED_TEXT_SIZE = 32; // a date or a time: at most 31 characters
constexpr DWORD VERSION_INFO_SIZE = 148;
static_assert(sizeof(OSVERSIONINFOA) == VERSION_INFO_SIZE);

struct PlatformName {
    DWORD platformId;
    const char* name;
};

constexpr PlatformName platformNames[] = {
    {VER_PLATFORM_WIN32s, "Windows 3.1"},
    {VER_PLATFORM_WIN32_WINDOWS, "Windows 95"},
    {VER_PLATFORM_WIN32_NT, "Windows NT"},
    {LINUX_PLATFORM_ID, "Linux"},
};
constexpr const char* UNKNOWN_PLATFORM = "Unknown";

constexpr std::size_t longestPlatformName()
{
    std::size_t longest = std::string_view(UNKNOWN_PLATFORM).size();
    for (const PlatformName& platform : platformNames)
        longest = std::max(longest, std::string_view(platform.name).size());
    return longest;
}

// The longest each line can be, terminator included, so that neither ever writes past the
// report's room whatever the locale's date looks like.
constexpr std::size_t LONGEST_DECIMAL = sizeof "-2147483648" - 1;
constexpr std::size_t ON_SINCE_LINE_SIZE = sizeof "On since\t \n" + 2 * (FORMATTED_TEXT_SIZE - 1);
constexpr std::size_t OPERATING_SYSTEM_LINE_SIZE =
    sizeof "Operating system\t ..\n" + longestPlatformName() + 3 * LONGEST_DECIMAL;
static_assert(ON_SINCE_LINE_SIZE - 1 + OPERATING_SYSTEM_LINE_SIZE <= HOST_REPORT_SIZE,
              "the report fits its room");

const char* platformName(DWORD platformId)
{
    for (const PlatformName& platform : platformNames) {
        if (platform.platformId == platformId)
            return platform.name;
    }
    return UNKNOWN_PLATFORM;
}

// A long date that does not fit its buffer falls back to the locale's short date rather
// than leaving the line without one.
void formatStartDate(char (&date)[FORMATTED_TEXT_SIZE])
{
    if (GetDateFormatA(0, DATE_LONGDATE, &startTime, nullptr, date, sizeof date) != 0)
        return;
    if (GetDateFormatA(0, 0, &startTime, nullptr, date, sizeof date) != 0)
        return;
    date[0] = '\0';
}

void formatStartTime(char (&time)[FORMATTED_TEXT_SIZE])
{
    if (GetTimeFormatA(0, 0, &startTime, nullptr, time, sizeof time) == 0)
        time[0] = '\0';
}

} // namespace

void writeOnSinceLine(char* place)
{
    char time[FORMATTED_TEXT_SIZE];
    char date[FORMATTED_TEXT_SIZE];
    formatStartTime(time);
    formatStartDate(date);
    std::snprintf(place, ON_SINCE_LINE_SIZE, "On since\t%s %s\n", date, time);
}

// A failed version query says "Unknown 0.0.0" rather than naming a system from a record
// that was never filled in.
void writeOperatingSystemLine(char* place)
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = VERSION_INFO_SIZE;
    const char* name =
        GetVersionExA(&version) ? platformName(version.dwPlatformId) : UNKNOWN_PLATFORM;
    std::snprintf(place, OPERATING_SYSTEM_LINE_SIZE, "Operating system\t%s %d.%d.%d\n", name,
                  static_cast<std::int32_t>(version.dwMajorVersion),
                  static_cast<std::int32_t>(version.dwMinorVersion),
                  static_cast<std::int32_t>(version.dwBuildNumber));
}

void buildHostReport(char* buffer)
{
    writeOnSinceLine(buffer);
    writeOperatingSystemLine(buffer + std::strlen(buffer));
}
