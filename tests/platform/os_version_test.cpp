#include <sys/utsname.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/linux_platform.h"

namespace {

TEST(OsVersion, ReportsTheRunningKernelsReleaseNumbers)
{
    utsname system{};
    ASSERT_EQ(uname(&system), 0);
    const std::string release = system.release;
    std::smatch numbers;
    ASSERT_TRUE(std::regex_search(release, numbers, std::regex(R"(^(\d+)\.(\d+)(?:\.(\d+))?)")))
        << release;

    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = 148;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, LINUX_PLATFORM_ID) << "the identifier the host report names";
    EXPECT_EQ(std::to_string(info.dwMajorVersion), numbers[1].str()) << release;
    EXPECT_EQ(std::to_string(info.dwMinorVersion), numbers[2].str()) << release;
    EXPECT_EQ(std::to_string(info.dwBuildNumber), numbers[3].matched ? numbers[3].str() : "0")
        << release;
}

TEST(OsVersion, TooSmallARecordFails)
{
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = 20;
    EXPECT_FALSE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, 0u);
}

} // namespace
