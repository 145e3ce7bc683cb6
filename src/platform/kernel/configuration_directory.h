// The user's configuration directory, where Linux keeps what Windows keeps in the user's
// roaming application data folder.
#pragma once

#include <filesystem>

// $XDG_CONFIG_HOME when it is absolute, else ~/.config; empty when there is no home at all.
std::filesystem::path configurationDirectory();
