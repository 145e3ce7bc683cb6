// The test programs' main. Each test case runs in a process of its own (its own ctest entry),
// and that process gets a home and a runtime folder of its own, fresh and private, so that no
// test finds what an earlier one, the machine's user or another test running beside it left
// there; what the test starts inherits them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temporary_folder.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path folder = makeTemporaryFolder("quillmere-test");
    const std::filesystem::path home = folder / "home";
    const std::filesystem::path runtime = folder / "runtime";
    // Programs refuse a runtime folder that others may read.
    for (const std::filesystem::path& own : {home, runtime}) {
        std::filesystem::create_directories(own);
        std::filesystem::permissions(own, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
