// A configuration directory of the test's own, so that the preferences file of one test is
// never another's, nor the user's.
#pragma once

#include <string>

class ConfigDirectory {
public:
    // Makes the directory and points XDG_CONFIG_HOME at it; with content, writes the
    // preferences file first.
    explicit ConfigDirectory(const std::string& preferences = {});
    ~ConfigDirectory();
    ConfigDirectory(const ConfigDirectory&) = delete;
    ConfigDirectory& operator=(const ConfigDirectory&) = delete;

    std::string preferencesPath() const;
    // The file's content, empty when it does not exist.
    std::string readPreferences() const;

private:
    std::string path;
};
