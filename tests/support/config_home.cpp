#include "support/config_home.h"

#include "support/file_contents.h"
#include "support/temporary_folder.h"

#include <cstdlib>
#include <fstream>

ConfigHome::ConfigHome() : path_(makeTemporaryFolder("quillmere-config"))
{
    setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
}

ConfigHome::~ConfigHome()
{
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ConfigHome::read(const std::string& name) const
{
    return fileContents(file(name));
}

void ConfigHome::write(const std::string& name, const std::string& contents) const
{
    std::ofstream(file(name), std::ios::binary) << contents;
}
