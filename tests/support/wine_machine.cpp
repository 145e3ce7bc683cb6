#include "support/wine_machine.h"

#include <stdexcept>

#include <sstream>

#include "support/temporary_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int PROBE_TIMEOUT_MS = 20000;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

WineMachine::WineMachine(const WineTools& tools, std::string name, int host)
    : tools_(tools), name_(std::move(name)), host_(host),
      folder_(makeTemporaryFolder("quillmere-wine-machine-")), prefix_(folder_ / "prefix"),
      home_(folder_ / "home")
{
    fs::create_directories(home_);
    copyWinePrefix(tools_, prefix_);
}

WineMachine::~WineMachine()
{
    endWinePrefix(tools_, prefix_);
    process_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

// Wine reads the resolution of the screen from the machine's font settings, and the user's
// from the desktop settings; both are set.
void WineMachine::setDpi(int dpi)
{
    constexpr int REGISTRY_TIMEOUT_MS = 60000;
    const std::vector<std::string> environment = wineEnvironment(prefix_, home_);
    for (const char* key :
         {"HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts",
          "HKCU\\Control Panel\\Desktop"}) {
        HostProcess reg =
            startProcess({"/usr/bin/unshare", "--net", tools_.loader.string(), "reg", "add", key,
                          "/v", "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"},
                         environment);
        if (reg.wait(REGISTRY_TIMEOUT_MS) != 0)
            throw std::runtime_error("cannot set LogPixels in " + prefix_.string());
    }
    HostProcess server = startProcess({tools_.server.string(), "--wait"}, environment);
    server.wait(REGISTRY_TIMEOUT_MS);
}

void WineMachine::start(TestNetwork& network, const std::vector<std::string>& desktopEnvironment)
{
    environment_ = desktopEnvironment;
    for (const std::string& entry : wineEnvironment(prefix_, home_))
        environment_.push_back(entry);
    process_.emplace(
        network.start(host_, {tools_.loader.string(), tools_.program.string()}, environment_));
}

HostProcess WineMachine::startWindowsProgram(TestNetwork& network,
                                             const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {tools_.loader.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return network.start(host_, command, environment_);
}

fs::path WineMachine::userPreferencesFile() const
{
    return wineUserFolder(prefix_) / "AppData" / "Roaming" / "quillmere.ini";
}

fs::path WineMachine::windowsPreferencesFile() const
{
    return prefix_ / "drive_c" / "windows" / "quillmere.ini";
}

ProbeAnswer WineMachine::probe(TestNetwork& network,
                               const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {tools_.loader.string(), tools_.probe.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    HostProcess probe = network.start(host_, command, environment_);
    ProbeAnswer answer;
    answer.status = probe.wait(PROBE_TIMEOUT_MS);
    answer.lines = linesOf(probe.output());
    return answer;
}
