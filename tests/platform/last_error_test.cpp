// The last error's text as FormatMessageA gives it from the system: Windows' wording with its
// line end, and the failures of a code without text or a buffer too small.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/kernel.h"

namespace {

std::string systemText(DWORD code, DWORD size, DWORD* length)
{
    char buffer[512] = "untouched";
    *length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, buffer, size, nullptr);
    return buffer;
}

struct KnownText {
    DWORD code;
    const char* text;
};

TEST(LastError, SystemTextsAreWindowsWordsWithTheirLineEnd)
{
    const KnownText texts[] = {
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_WRITE_PROTECT, "The media is write protected.\r\n"},
        {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    };
    for (const KnownText& known : texts) {
        DWORD length = 0;
        EXPECT_EQ(systemText(known.code, 512, &length), known.text) << known.code;
        EXPECT_EQ(length, std::string(known.text).size()) << known.code;
    }
}

TEST(LastError, UnknownCodeAndShortBufferGiveNothingAndSayWhy)
{
    DWORD length = 1;
    EXPECT_EQ(systemText(0xDEAD, 512, &length), "untouched");
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

    // "Access is denied.\r\n" and its terminator take 20 bytes.
    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, 19, &length), "untouched");
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(systemText(ERROR_ACCESS_DENIED, 20, &length), "Access is denied.\r\n");
}

TEST(LastError, EachThreadHasItsOwn)
{
    SetLastError(ERROR_DISK_FULL);
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    other.join();
    EXPECT_EQ(seenByOther, 0u);
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

} // namespace
