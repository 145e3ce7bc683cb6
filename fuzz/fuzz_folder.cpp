/*
 * Makes a uniquely named folder and keeps its path in a global for the exit handler, which takes
 * no arguments.
 */
#include "fuzz_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::string madeFolder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(madeFolder, ignored);
}

} // namespace

std::string makeFuzzFolder(const char* purpose)
{
    std::string folder = std::string("/dev/shm/quillmere-fuzz-") + purpose + "-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        return {};
    madeFolder = folder;
    std::atexit(removeFolder);
    return folder;
}
