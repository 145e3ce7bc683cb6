/*
 * Tries the environment first and the password database last; the first usable answer wins, and
 * nothing here checks that the directory exists or creates it.
 */
#include "platform/kernel/configuration_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

fs::path configurationDirectory()
{
    // A relative XDG_CONFIG_HOME is invalid and to be ignored.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome && configHome[0] == '/')
        return configHome;
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return fs::path(home) / ".config";
    // Reached only when HOME is unset or empty.
    if (const passwd* user = getpwuid(getuid()))
        return fs::path(user->pw_dir) / ".config";
    return {};
}
