#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/shell.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

// The environment of one case: every case runs as its own process, so it may set its own.
struct FolderCase {
    const char* name;
    const char* configHome; // XDG_CONFIG_HOME, or null for none
    const char* expected;   // under HOME
};

void PrintTo(const FolderCase& c, std::ostream* out)
{
    *out << c.name;
}

class ApplicationDataFolder : public testing::TestWithParam<FolderCase> { };

TEST_P(ApplicationDataFolder, IsTheUsersConfigurationDirectory)
{
    const fs::path home = makeTemporaryFolder("quillmere-home-");
    setenv("HOME", home.c_str(), 1);
    const FolderCase& c = GetParam();
    if (c.configHome)
        setenv("XDG_CONFIG_HOME", c.configHome, 1);
    else
        unsetenv("XDG_CONFIG_HOME");

    char path[MAX_PATH] = "unchanged";
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    const std::string expected = c.expected[0] == '/' ? c.expected : (home / c.expected).string();
    EXPECT_EQ(std::string(path), expected);
    fs::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, ApplicationDataFolder,
    testing::Values(FolderCase{"NoXdgConfigHome", nullptr, ".config"},
                    FolderCase{"AbsoluteXdgConfigHome", "/srv/settings", "/srv/settings"},
                    FolderCase{"RelativeXdgConfigHomeIsIgnored", "settings", ".config"},
                    FolderCase{"EmptyXdgConfigHomeIsIgnored", "", ".config"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderPaths, OtherFoldersAreNotKnown)
{
    constexpr int CSIDL_PERSONAL = 0x0005;
    char path[MAX_PATH] = "unchanged";
    EXPECT_NE(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    EXPECT_EQ(std::string(path), "unchanged");
}

TEST(FileAttributes, TellFilesFromFoldersAndFromNothing)
{
    const fs::path folder = makeTemporaryFolder("quillmere-attributes-");
    const fs::path file = folder / "quillmere.ini";
    std::ofstream(file) << "[Notify]\n";

    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(folder.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA((folder / "missing.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    fs::remove_all(folder);
}

} // namespace
