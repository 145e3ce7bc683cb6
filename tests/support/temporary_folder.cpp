#include "support/temporary_folder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

std::filesystem::path makeTemporaryFolder(const char* prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    return pattern;
}
