#include "support/wine_prefix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/temporary_folder.h"
#include "support/test_network.h"

namespace fs = std::filesystem;

namespace {

constexpr int WINEBOOT_TIMEOUT_MS = 180000;
constexpr int COPY_TIMEOUT_MS = 60000;
constexpr int SERVER_END_TIMEOUT_MS = 20000;
// Written last into a finished template: a template without it was cut short.
constexpr const char* TEMPLATE_DONE = "quillmere-template-done";
// wineserver's lock of its prefix, which a copy must not inherit.
constexpr const char* SERVER_LOCK = "wineserver";
constexpr const char* REGISTRY_FILES[] = {"system.reg", "user.reg", "userdef.reg"};

fs::path fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || std::string(value).find("NOTFOUND") != std::string::npos)
        return {};
    return value;
}

void runToEnd(const std::vector<std::string>& command, const std::vector<std::string>& environment,
              int timeoutMs, const std::string& what)
{
    HostProcess process = startProcess(command, environment);
    const int status = process.wait(timeoutMs);
    if (status != 0)
        throw std::runtime_error(what + " failed (exit status " + std::to_string(status) +
                                 "): " + process.output());
}

// Held while the template is looked at or made.
class TemplateLock {
public:
    explicit TemplateLock(const fs::path& lockFile)
        : fd_(open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ < 0 || flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + lockFile.string());
    }
    ~TemplateLock() { close(fd_); }
    TemplateLock(const TemplateLock&) = delete;
    TemplateLock& operator=(const TemplateLock&) = delete;

private:
    int fd_;
};

} // namespace

WineTools WineTools::fromEnvironment()
{
    return {::fromEnvironment("QUILLMERE_WINE"), ::fromEnvironment("QUILLMERE_WINESERVER"),
            ::fromEnvironment("QUILLMERE_WINE_TEMPLATE"),
            ::fromEnvironment("QUILLMERE_WINDOWS_PROGRAM"),
            ::fromEnvironment("QUILLMERE_WINDOW_PROBE")};
}

std::string WineTools::missing() const
{
    if (loader.empty() || server.empty())
        return "wine64 is not installed (scripts/setup.sh test installs it)";
    if (templateFolder.empty())
        return "QUILLMERE_WINE_TEMPLATE is not set: run the tests through ctest";
    for (const fs::path& file : {program, probe})
        if (file.empty() || !fs::exists(file))
            return "the Windows build is missing (" + file.string() +
                "): mingw-w64 is not installed (scripts/setup.sh test installs it)";
    return {};
}

std::vector<std::string> wineEnvironment(const fs::path& prefix, const fs::path& home)
{
    const std::string noBus = "unix:path=" + (home / "no-bus").string();
    return {"WINEPREFIX=" + prefix.string(),
            "HOME=" + home.string(),
            "WINEDEBUG=-all",
            "WINEDLLOVERRIDES=mscoree,mshtml=",
            "DBUS_SESSION_BUS_ADDRESS=" + noBus,
            "DBUS_SYSTEM_BUS_ADDRESS=" + noBus};
}

void ensureWinePrefixTemplate(const WineTools& tools)
{
    const fs::path& folder = tools.templateFolder;
    TemplateLock lock(folder.string() + ".lock");
    if (fs::exists(folder / TEMPLATE_DONE))
        return;
    fs::remove_all(folder);
    const fs::path home = makeTemporaryFolder("quillmere-wineboot-");
    const std::vector<std::string> environment = wineEnvironment(folder, home);
    runToEnd({"/usr/bin/unshare", "--net", tools.loader.string(), "wineboot", "--init"},
             environment, WINEBOOT_TIMEOUT_MS, "wineboot");
    // Wine stands for Windows 7 by default; the Windows 10 it can stand for shows whether the
    // program's manifest lets the true version through (without one, Windows 10 says 6.2).
    runToEnd({"/usr/bin/unshare", "--net", tools.loader.string(), "winecfg", "/v", "win10"},
             environment, WINEBOOT_TIMEOUT_MS, "winecfg");
    runToEnd({tools.server.string(), "--wait"}, environment, WINEBOOT_TIMEOUT_MS,
             "waiting for wineboot's wineserver");
    fs::remove_all(home);
    fs::remove(folder / SERVER_LOCK);
    std::ofstream(folder / TEMPLATE_DONE) << "made by wineboot\n";
}

void copyWinePrefix(const WineTools& tools, const fs::path& copy)
{
    runToEnd({"/bin/cp", "-a", "-l", tools.templateFolder.string(), copy.string()}, {},
             COPY_TIMEOUT_MS, "copying the Wine prefix");
    // The link goes first: copying onto it would write into the template's file.
    for (const char* file : REGISTRY_FILES) {
        fs::remove(copy / file);
        fs::copy_file(tools.templateFolder / file, copy / file);
    }
    fs::remove(copy / TEMPLATE_DONE);
}

void endWinePrefix(const WineTools& tools, const fs::path& prefix)
{
    const fs::path home = makeTemporaryFolder("quillmere-wineserver-");
    HostProcess process =
        startProcess({tools.server.string(), "--kill"}, wineEnvironment(prefix, home));
    process.wait(SERVER_END_TIMEOUT_MS);
    fs::remove_all(home);
}

fs::path wineUserFolder(const fs::path& prefix)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix / "drive_c" / "users"))
        if (entry.path().filename() != "Public")
            return entry.path();
    throw std::runtime_error("no user folder in " + prefix.string());
}

fs::path installationFolder(const fs::path& prefix, bool everyone)
{
    return everyone ? prefix / "drive_c" / "Program Files" / "Quillmere"
                    : wineUserFolder(prefix) / "AppData" / "Local" / "Programs" / "Quillmere";
}

std::string windowsInstallationFolder(const fs::path& prefix, bool everyone)
{
    return everyone ? std::string("C:\\Program Files\\Quillmere")
                    : "C:\\users\\" + wineUserFolder(prefix).filename().string() +
            "\\AppData\\Local\\Programs\\Quillmere";
}
