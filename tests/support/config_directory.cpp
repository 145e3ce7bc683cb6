#include "support/config_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/preferences.h"

ConfigDirectory::ConfigDirectory(const std::string& preferences)
{
    char pattern[] = "/tmp/quillmere-config-XXXXXX";
    path = mkdtemp(pattern);
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    if (!preferences.empty())
        std::ofstream(preferencesPath()) << preferences;
}

ConfigDirectory::~ConfigDirectory()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string ConfigDirectory::preferencesPath() const
{
    return path + "/" PREFERENCES_FILE;
}

std::string ConfigDirectory::readPreferences() const
{
    std::ifstream file(preferencesPath());
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
