#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "support/config_home.h"
#include "support/private_file_system.h"

namespace {

constexpr const char* fileName = "profile.ini";

// A text with NUL bytes in it, whole.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// Table rows show as their names, in test names and in failures.
template <typename Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

struct ReadCase {
    const char* name;
    std::optional<std::string> contents; // none: no file at all
    const char* section;
    const char* key;
    int expected;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(ProfileRead, GivesTheLeadingIntegerOrTheDefault)
{
    const ReadCase& c = GetParam();
    ConfigHome home;
    if (c.contents)
        home.write(fileName, *c.contents);
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA(c.section, c.key, 7, fileName)), c.expected);
}

const std::string hostWindow = "[Host Window]\nX=42\nY=-17\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(
        ReadCase{"NoFile", std::nullopt, "Host Window", "X", 7},
        ReadCase{"NoSection", "[Notify]\nX=1\n", "Host Window", "X", 7},
        ReadCase{"NoKey", hostWindow, "Host Window", "Hide", 7},
        ReadCase{"Value", hostWindow, "Host Window", "X", 42},
        ReadCase{"Negative", hostWindow, "Host Window", "Y", -17},
        ReadCase{"TrailingGarbage", "[A]\nX=12abc\n", "A", "X", 12},
        ReadCase{"PlusSign", "[A]\nX=+5\n", "A", "X", 5},
        ReadCase{"NoDigits", "[A]\nX=abc\n", "A", "X", 0},
        ReadCase{"EmptyValue", "[A]\nX=\n", "A", "X", 0},
        ReadCase{"BlanksAround", "[A]\n  X  =  33  \n", "A", "X", 33},
        ReadCase{"AboveRange", "[A]\nX=99999999999\n", "A", "X", INT_MAX},
        ReadCase{"BelowRange", "[A]\nX=-99999999999\n", "A", "X", INT_MIN},
        ReadCase{"MostNegative", "[A]\nX=-2147483648\n", "A", "X", INT_MIN},
        ReadCase{"CrLf", "[A]\r\nX=1\r\n[Notify]\r\nPlay Wave=3\r\n", "Notify", "Play Wave", 3},
        ReadCase{"NamesIgnoreCase", "[host WINDOW]\nplay wave=9\n", "Host Window", "Play Wave", 9},
        ReadCase{"KeyOfAnotherSection", "[Other]\nX=9\n[Host Window]\nY=1\n", "Host Window", "X",
                 7},
        ReadCase{"FirstKeyCounts", "[A]\nX=1\nX=2\n", "A", "X", 1},
        ReadCase{"FirstSectionCounts", "[A]\nY=1\n[A]\nX=2\n", "A", "X", 7},
        ReadCase{"CommentIsNoKey", "[A]\n;X=5\n# X=6\n", "A", "X", 7},
        ReadCase{"LineBeforeAnySection", "X=5\n[A]\n", "A", "X", 7},
        ReadCase{"Binary", bytes("\0\xff[\x01]\n=\x80\n[A]\nX=4\0junk\n\xfe"), "A", "X", 4},
        ReadCase{"NoFinalLineEnd", "[A]\nX=8", "A", "X", 8}),
    caseName);

struct WriteCase {
    const char* name;
    std::optional<std::string> before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class ProfileWrite : public ::testing::TestWithParam<WriteCase> { };

TEST_P(ProfileWrite, ChangesOnlyTheKeyLine)
{
    const WriteCase& c = GetParam();
    ConfigHome home;
    if (c.before)
        home.write(fileName, *c.before);
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, fileName));
    EXPECT_EQ(home.read(fileName), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWrite,
    ::testing::Values(
        WriteCase{"FromNothing", std::nullopt, "Host Window", "X", "-5", "[Host Window]\nX=-5\n"},
        WriteCase{"ReplacesValueOnly",
                  "; settings\n[Other]\nA=1\n\n[Host Window]\n  X = 5  \nY=2\n[Tail]\nZ=3\n",
                  "Host Window", "X", "7",
                  "; settings\n[Other]\nA=1\n\n[Host Window]\n  X = 7\nY=2\n[Tail]\nZ=3\n"},
        WriteCase{"NewKeyAfterLastLineOfSection", "[Host Window]\nX=1\n\n[Notify]\nPlay Wave=1\n",
                  "Host Window", "Hide", "0",
                  "[Host Window]\nX=1\nHide=0\n\n[Notify]\nPlay Wave=1\n"},
        WriteCase{"NewSectionAtEnd", "[A]\nB=1\n", "Notify", "Play Wave", "1",
                  "[A]\nB=1\n\n[Notify]\nPlay Wave=1\n"},
        WriteCase{"CrLfKept", "[A]\r\nX=1\r\n", "A", "X", "2", "[A]\r\nX=2\r\n"},
        WriteCase{"CrLfForNewLines", "[A]\r\nX=1\r\n", "A", "Y", "3", "[A]\r\nX=1\r\nY=3\r\n"},
        WriteCase{"NoFinalLineEnd", "[A]\nB=1", "A", "C", "2", "[A]\nB=1\nC=2\n"},
        WriteCase{"NamesIgnoreCase", "[host window]\nx=1\n", "Host Window", "X", "2",
                  "[host window]\nx=2\n"},
        WriteCase{"UnknownLinesKept", "junk before\n[A]\nnot a key\nB=1\n;B=9\n", "A", "B", "2",
                  "junk before\n[A]\nnot a key\nB=2\n;B=9\n"},
        WriteCase{"BinaryKept", bytes("\x01\xff\n[A]\nB=1\n\0\n"), "A", "B", "2",
                  bytes("\x01\xff\n[A]\nB=2\n\0\n")}),
    caseName);

TEST(ProfileFiles, WrittenValuesReadBack)
{
    ConfigHome home;
    ASSERT_TRUE(WritePrivateProfileStringA("Host Window", "Y", "-2147483648", fileName));
    ASSERT_TRUE(WritePrivateProfileStringA("Notify", "Play Wave", "1", fileName));
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Host Window", "Y", 0, fileName)), INT_MIN);
    EXPECT_EQ(GetPrivateProfileIntA("Notify", "Play Wave", 0, fileName), 1u);
}

// A name or value that would add lines or sections of its own is refused, file untouched.
TEST(ProfileFiles, RefusesTextsThatWouldBreakTheLines)
{
    ConfigHome home;
    const std::string before = "[A]\nX=1\n";
    home.write(fileName, before);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "X", "2\n[B]", fileName));
    EXPECT_FALSE(WritePrivateProfileStringA("A]", "X", "2", fileName));
    EXPECT_FALSE(WritePrivateProfileStringA("A", "X=Y", "2", fileName));
    EXPECT_FALSE(WritePrivateProfileStringA("A", "[X]", "2", fileName));
    EXPECT_FALSE(WritePrivateProfileStringA("A", "X", nullptr, fileName));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(home.read(fileName), before);
}

TEST(ProfileFiles, BareNameWithoutConfigHomeLivesInDotConfig)
{
    ConfigHome home;
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WritePrivateProfileStringA("A", "X", "3", fileName));
    EXPECT_EQ(home.read(".config/" + std::string(fileName)), "[A]\nX=3\n");
    EXPECT_EQ(GetPrivateProfileIntA("A", "X", 0, fileName), 3u);
}

TEST(ProfileFiles, NameWithDirectoryIsUsedAsGiven)
{
    ConfigHome home;
    const std::string path = home.file("elsewhere.ini").string();
    ASSERT_TRUE(WritePrivateProfileStringA("A", "X", "4", path.c_str()));
    EXPECT_EQ(home.read("elsewhere.ini"), "[A]\nX=4\n");
}

TEST(ProfileFiles, ReplacesTheFileWholeAndKeepsItsMode)
{
    ConfigHome home;
    home.write(fileName, "[A]\nX=1\n");
    chmod(home.file(fileName).c_str(), 0640);
    struct stat before { };
    stat(home.file(fileName).c_str(), &before);
    ASSERT_TRUE(WritePrivateProfileStringA("A", "X", "2", fileName));
    struct stat after { };
    stat(home.file(fileName).c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place instead of replaced";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 1)
        << "a temporary file was left behind";
}

TEST(ProfileFiles, WritesThroughALinkToTheFileItLeadsTo)
{
    ConfigHome home;
    home.write("real.ini", "[A]\nX=1\n");
    std::filesystem::create_symlink("real.ini", home.file(fileName));
    ASSERT_TRUE(WritePrivateProfileStringA("A", "X", "2", fileName));
    EXPECT_TRUE(std::filesystem::is_symlink(home.file(fileName)));
    EXPECT_EQ(home.read("real.ini"), "[A]\nX=2\n");
}

TEST(ProfileFiles, SomethingOtherThanAFileReadsAsMissingAndIsNotWritten)
{
    ConfigHome home;
    std::filesystem::create_directory(home.file(fileName));
    mkfifo(home.file("fifo.ini").c_str(), 0600);
    EXPECT_EQ(GetPrivateProfileIntA("A", "X", 7, fileName), 7u);
    EXPECT_EQ(GetPrivateProfileIntA("A", "X", 7, "fifo.ini"), 7u);
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "X", "1", fileName));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_directory(home.file(fileName)));
}

TEST(ProfileFiles, FailedWriteInUnwritableDirectoryLeavesOldFile)
{
    ConfigHome home;
    const std::string before = "[A]\nX=1\n";
    std::optional<PrivateFileSystem> fileSystem;
    if (geteuid() == 0) {
        fileSystem.emplace(home.path());
        if (!fileSystem->mounted())
            GTEST_SKIP() << "cannot mount a private file system here";
        home.write(fileName, before);
        ASSERT_TRUE(fileSystem->makeReadOnly());
    } else {
        home.write(fileName, before);
        chmod(home.path().c_str(), 0500);
    }
    EXPECT_FALSE(WritePrivateProfileStringA("A", "X", "2", fileName));
    // A file system mounted read-only is Windows' write-protected medium.
    EXPECT_EQ(GetLastError(), fileSystem ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED);
    EXPECT_EQ(home.read(fileName), before);
    EXPECT_EQ(GetPrivateProfileIntA("A", "X", 0, fileName), 1u);
    chmod(home.path().c_str(), 0700);
}

// No write permission for anyone is how a file marked read-only shows, and Windows writes such
// a file for no user, administrators included.
TEST(ProfileFiles, ReadOnlyFileIsNotWrittenWhoeverAsks)
{
    ConfigHome home;
    const std::string before = "[A]\nX=1\n";
    home.write(fileName, before);
    chmod(home.file(fileName).c_str(), 0444);
    struct stat old { };
    stat(home.file(fileName).c_str(), &old);

    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "X", "2", fileName));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(home.read(fileName), before);
    struct stat now { };
    stat(home.file(fileName).c_str(), &now);
    EXPECT_EQ(now.st_ino, old.st_ino) << "replaced by another file";
}

// Another user's file that this user may only read, in a folder where anyone may make and
// rename files: the rename that replaces a file would succeed, the write must not.
TEST(ProfileFiles, FileItsUserMayNotWriteIsNotWritten)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to write as one user a file that another owns";
    ConfigHome home;
    const std::string before = "[A]\nX=1\n";
    home.write(fileName, before);
    chmod(home.path().c_str(), 0777);
    chmod(home.file(fileName).c_str(), 0644);
    const std::string path = home.file(fileName).string();
    constexpr uid_t nobody = 65534;

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
            _exit(2);
        if (WritePrivateProfileStringA("A", "X", "2", path.c_str()))
            _exit(1);
        _exit(GetLastError() == ERROR_ACCESS_DENIED ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the write was reported done; 2: no change of user; 3: not ERROR_ACCESS_DENIED";
    EXPECT_EQ(home.read(fileName), before);
}

TEST(ProfileFiles, FailedWriteOnFullDiskLeavesOldFileAndNoTemporary)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    ConfigHome home;
    PrivateFileSystem fileSystem(home.path());
    if (!fileSystem.mounted())
        GTEST_SKIP() << "cannot mount a private file system here";
    const std::string before = "[A]\nX=1\n";
    home.write(fileName, before);
    home.write("filler", std::string(PrivateFileSystem::SIZE_BYTES, 'x'));
    EXPECT_FALSE(WritePrivateProfileStringA("A", "Y", std::string(8192, '9').c_str(), fileName));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(home.read(fileName), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 2)
        << "a temporary file was left behind";
}

} // namespace
