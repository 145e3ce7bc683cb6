// A fresh, empty configuration directory for one test: made under /tmp, set as the process's
// XDG_CONFIG_HOME while the object lives, and removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

class ConfigHome {
public:
    ConfigHome();
    ~ConfigHome();
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

    // The whole contents of a file in the directory, or "<missing>" when there is none.
    std::string read(const std::string& name) const;
    void write(const std::string& name, const std::string& contents) const;

private:
    std::filesystem::path path_;
};
