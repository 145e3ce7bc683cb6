#include "support/file_contents.h"

#include <fstream>
#include <sstream>

std::string fileContents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
