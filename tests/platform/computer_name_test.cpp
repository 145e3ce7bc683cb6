// The computer name: the host name up to its first dot, in the user's code page, at most 15
// bytes, no character split.
#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "support/own_host_name.h"

namespace {

struct NameCase {
    const char* name;
    const char* hostName;
    DWORD bufferSize;
    BOOL result;
    const char* computerName; // what the buffer holds afterwards when result is TRUE
    DWORD size;               // what size says afterwards
};

class ComputerName : public testing::TestWithParam<NameCase> { };

} // namespace

TEST_P(ComputerName, IsTheHostNameUpToItsFirstDotCutToFifteenBytes)
{
    const NameCase& row = GetParam();
    TAKE_HOST_NAME_OR_SKIP(row.hostName);

    char buffer[MAX_COMPUTERNAME_LENGTH + 1] = "untouched";
    DWORD size = row.bufferSize;
    EXPECT_EQ(GetComputerNameA(buffer, &size), row.result);
    EXPECT_EQ(size, row.size);
    EXPECT_STREQ(buffer, row.result ? row.computerName : "untouched");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ComputerName,
    testing::Values(
        NameCase{"Plain", "alpha", 16, TRUE, "alpha", 5},
        NameCase{"UpToTheFirstDot", "alpha.example.org", 16, TRUE, "alpha", 5},
        NameCase{"CutToFifteen", "abcdefghijklmnopqrstuvwxyz", 16, TRUE, "abcdefghijklmno", 15},
        NameCase{"DotAfterTheCut", "abcdefghijklmnopq.example", 16, TRUE, "abcdefghijklmno", 15},
        // The host name is UTF-8; the computer name is in the code page (1252 here), or in
        // UTF-8 where the code page cannot carry it.
        NameCase{"InTheCodePage",
                 "k\xc3\xbc"
                 "che",
                 16, TRUE,
                 "k\xfc"
                 "che",
                 5},
        NameCase{"CodePageCharacterAtTheCut", "abcdefghijklmn\xc3\xa9z", 16, TRUE,
                 "abcdefghijklmn\xe9", 15},
        NameCase{"CharacterAcrossTheCutIsLeftOut", "abcdefghijklm\xe6\x97\xa5z", 16, TRUE,
                 "abcdefghijklm", 13},
        NameCase{"BufferWithRoomForTheTerminator", "alpha", 6, TRUE, "alpha", 5},
        NameCase{"BufferWithoutRoomForTheTerminator", "alpha", 5, FALSE, "", 6}),
    [](const auto& row) { return std::string(row.param.name); });
