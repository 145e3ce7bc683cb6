// A new, empty folder under the system's temporary folder, unique to the caller.
#pragma once

#include <filesystem>

// The name starts with the prefix; throws when no folder can be made.
std::filesystem::path makeTemporaryFolder(const char* prefix);
