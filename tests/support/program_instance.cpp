#include "support/program_instance.h"

#include "support/file_contents.h"
#include "support/temporary_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

std::filesystem::path programPath()
{
    const char* program = std::getenv("QUILLMERE_PROGRAM");
    if (program == nullptr)
        throw std::runtime_error("QUILLMERE_PROGRAM is not set: run the tests through ctest");
    return program;
}

} // namespace

ProgramInstance::ProgramInstance(std::string name, int host)
    : name_(std::move(name)), host_(host), folder_(makeTemporaryFolder("quillmere-user"))
{
    // Programs refuse a runtime folder that others may read.
    for (const char* part : {"home", "config", "runtime"}) {
        std::filesystem::create_directories(folder_ / part);
        std::filesystem::permissions(folder_ / part, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
}

ProgramInstance::~ProgramInstance()
{
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ProgramInstance::start(TestNetwork& network, const std::vector<std::string>& environment,
                            const std::vector<std::string>& arguments)
{
    const std::string noBus = "unix:path=" + (folder_ / "runtime" / "no-bus").string();
    // As the tests themselves have it (tests/CMakeLists.txt), also for a test that changed its
    // own: no bus, on which the program would reach the machine's accessibility bridge or input
    // method, and nothing may start one on the desktop's behalf.
    std::vector<std::string> variables = {
        "HOME=" + (folder_ / "home").string(),
        "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
        "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
        "DBUS_SESSION_BUS_ADDRESS=" + noBus,
        "DBUS_SYSTEM_BUS_ADDRESS=" + noBus,
        "NO_AT_BRIDGE=1",
        "QT_ACCESSIBILITY=0",
        "QT_IM_MODULE=none",
    };
    variables.insert(variables.end(), environment.begin(), environment.end());
    process_.reset();
    std::vector<std::string> command = {programPath().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    process_.emplace(network.start(host_, command, variables));
}

std::filesystem::path ProgramInstance::preferencesFile() const
{
    return folder_ / "config" / "quillmere.ini";
}

std::string ProgramInstance::preferences() const
{
    return fileContents(preferencesFile());
}

void ProgramInstance::writePreferences(const std::string& contents) const
{
    std::ofstream(preferencesFile(), std::ios::binary) << contents;
}
