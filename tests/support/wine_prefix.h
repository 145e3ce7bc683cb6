// Wine prefixes for the Windows build: a fresh Windows installation of Wine's own, made once per
// build folder by wineboot and kept as a template, and a private copy of it for every copy of
// the program, so that no two copies share a registry, a Windows directory or a wineserver.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The paths the tests are given by ctest; empty entries are what is missing.
struct WineTools {
    std::filesystem::path loader; // wine64
    std::filesystem::path server; // wineserver
    std::filesystem::path templateFolder;
    std::filesystem::path program; // the Windows build's quillmere.exe
    std::filesystem::path probe;   // its window_probe.exe

    static WineTools fromEnvironment();
    // Why the tests cannot run, or empty.
    std::string missing() const;
};

// What every Wine process of the tests runs with, beside WINEPREFIX: no debugging output, no
// offer to install Mono or Gecko, no session or system bus.
std::vector<std::string> wineEnvironment(const std::filesystem::path& prefix,
                                         const std::filesystem::path& home);

// The template, made on first use under a lock that every test process honours. It is made in
// a network namespace of its own, so that nothing wineboot does can reach a network. Throws
// when it cannot be made.
void ensureWinePrefixTemplate(const WineTools& tools);

// A copy of the template: its files hard-linked, the registry files copied, as wineserver
// rewrites those.
void copyWinePrefix(const WineTools& tools, const std::filesystem::path& copy);

// Ends the prefix's wineserver and every Wine process of it, and waits until they are gone.
void endWinePrefix(const WineTools& tools, const std::filesystem::path& prefix);

// The folder of the Windows user in a prefix: drive_c/users/NAME.
std::filesystem::path wineUserFolder(const std::filesystem::path& prefix);

// Where the installer puts Quillmere in a prefix: for everyone (Program Files) or for the
// user alone (the user's own program folder); on this machine, and as Windows names it.
std::filesystem::path installationFolder(const std::filesystem::path& prefix, bool everyone);
std::string windowsInstallationFolder(const std::filesystem::path& prefix, bool everyone);
