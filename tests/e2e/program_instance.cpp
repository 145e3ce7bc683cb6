#include "e2e/program_instance.h"

#include "support/temporary_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

constexpr int PLACE_X = 1100;
constexpr int FIRST_PLACE_Y = 20;
constexpr int PLACE_SPACING = 240;

std::filesystem::path programPath()
{
    const char* program = std::getenv("QUILLMERE_PROGRAM");
    if (program == nullptr)
        throw std::runtime_error("QUILLMERE_PROGRAM is not set: run the tests through ctest");
    return program;
}

} // namespace

ProgramInstance::ProgramInstance(const MachinePlan& plan, int host)
    : name_(plan.name), host_(host), placed_(plan.placed),
      folder_(makeTemporaryFolder("quillmere-e2e-user"))
{
    for (const char* part : {"home", "config", "runtime"})
        std::filesystem::create_directories(folder_ / part);
    std::filesystem::permissions(folder_ / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

ProgramInstance::~ProgramInstance()
{
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

int ProgramInstance::placeX()
{
    return PLACE_X;
}

int ProgramInstance::placeY(int host)
{
    return FIRST_PLACE_Y + PLACE_SPACING * (host - 1);
}

void ProgramInstance::writePlacement() const
{
    std::ofstream(preferencesFile())
        << "[Host Window]\nX=" << placeX() << "\nY=" << placeY(host_) << "\n";
}

void ProgramInstance::start(TestNetwork& network,
                            const std::vector<std::string>& desktopEnvironment)
{
    if (placed_)
        writePlacement();
    std::vector<std::string> environment = desktopEnvironment;
    environment.insert(
        environment.end(),
        {
            "HOME=" + (folder_ / "home").string(),
            "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
            "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string(),
            // No session bus: nothing may start one on the desktop's behalf.
            "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder_ / "runtime" / "no-bus").string(),
        });
    process_.emplace(network.start(host_, {programPath().string()}, environment));
}

std::filesystem::path ProgramInstance::preferencesFile() const
{
    return folder_ / "config" / "quillmere.ini";
}

std::string ProgramInstance::preferences() const
{
    std::ifstream in(preferencesFile(), std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}
