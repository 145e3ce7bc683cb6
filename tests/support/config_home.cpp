#include "support/config_home.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

ConfigHome::ConfigHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a configuration directory");
    path_ = pattern;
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
    std::ifstream in(file(name), std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void ConfigHome::write(const std::string& name, const std::string& contents) const
{
    std::ofstream(file(name), std::ios::binary) << contents;
}
