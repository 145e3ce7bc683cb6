// On a Wayland session with an X server at hand the program runs as an X client, since it
// places its windows and keeps one on top; a platform the user chose is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/desktop_windows.h"
#include "support/temporary_folder.h"
#include "support/test_network.h"
#include "support/virtual_desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct WaylandCase {
    const char* name;
    const char* chosenPlatform; // QT_QPA_PLATFORM, or empty for none
    bool windowOnX;
};

void PrintTo(const WaylandCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class WaylandSession : public ::testing::TestWithParam<WaylandCase> { };

TEST_P(WaylandSession, RunsOnXUnlessThePlatformIsChosen)
{
    TestNetwork net({{"WAYHOST"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    VirtualDesktop desktop(VirtualDesktop::WindowManager::None);
    if (!desktop.failure().empty())
        GTEST_SKIP() << desktop.failure();
    const fs::path folder = makeTemporaryFolder("quillmere-wayland");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);

    // No compositor listens on this socket: a program that tried Wayland would find nothing.
    std::vector<std::string> environment = {
        "XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=wayland-quillmere-test",
        "XDG_CONFIG_HOME=" + folder.string(), "XDG_RUNTIME_DIR=" + (folder / "runtime").string()};
    // The tests' own choice of platform is not the user's.
    unsetenv("QT_QPA_PLATFORM");
    if (*GetParam().chosenPlatform != '\0')
        environment.push_back(std::string("QT_QPA_PLATFORM=") + GetParam().chosenPlatform);
    HostProcess program = net.start(1, {std::getenv("QUILLMERE_PROGRAM")}, environment);

    const bool appeared = waitFor([&] { return !windowsTitled("Net Hosts").empty(); },
                                  GetParam().windowOnX ? 20s : 5s);
    EXPECT_EQ(appeared, GetParam().windowOnX) << program.output();
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Platforms, WaylandSession,
                         ::testing::Values(WaylandCase{"NoneChosen", "", true},
                                           WaylandCase{"OffscreenChosen", "offscreen", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
