// Reading back what a program under test wrote.
#pragma once

#include <filesystem>
#include <string>

// A file's whole contents, byte for byte, or "<missing>" when it cannot be read, so that a
// test tells a file that was never written from an empty one.
std::string fileContents(const std::filesystem::path& file);
