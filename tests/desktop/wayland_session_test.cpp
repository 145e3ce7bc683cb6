// On a Wayland session with an X server at hand the program runs as an X client, since it
// places its windows and keeps one on top; a platform the user chose is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_instance.h"
#include "support/test_desktop.h"
#include "support/test_network.h"

namespace {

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
    TestDesktop desktop(TestDesktop::WindowManager::None);
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();

    // No compositor listens on this socket: a program that tried Wayland would find nothing.
    std::vector<std::string> environment = {"XDG_SESSION_TYPE=wayland",
                                            "WAYLAND_DISPLAY=wayland-quillmere-test"};
    // The tests' own choice of platform is not the user's.
    unsetenv("QT_QPA_PLATFORM");
    if (*GetParam().chosenPlatform != '\0')
        environment.push_back(std::string("QT_QPA_PLATFORM=") + GetParam().chosenPlatform);
    ProgramInstance program("WAYHOST", 1);
    program.start(net, environment);

    const bool appeared = waitFor([&] { return !desktop.windowsTitled("Net Hosts").empty(); },
                                  GetParam().windowOnX ? 20s : 5s);
    EXPECT_EQ(appeared, GetParam().windowOnX) << program.output();
    // A program that ended shows no window either: whichever platform it is on, it runs on.
    EXPECT_EQ(program.exitStatus(), -1) << "the program ended\n" << program.output();
}

INSTANTIATE_TEST_SUITE_P(Platforms, WaylandSession,
                         ::testing::Values(WaylandCase{"NoneChosen", "", true},
                                           WaylandCase{"OffscreenChosen", "offscreen", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
