// On a Wayland session with an X server at hand the program runs as an X client, since it
// places its windows and keeps one on top; a platform the user chose is kept.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_instance.h"
#include "support/temporary_folder.h"
#include "support/test_desktop.h"
#include "support/test_network.h"
#include "support/waiting.h"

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

// A Wayland desktop of the test's own: Debian's weston on its headless back end, with its
// socket in a runtime folder of its own, stopped with the object.
class HeadlessCompositor {
public:
    static constexpr const char* SOCKET = "wayland-quillmere";

    HeadlessCompositor() : folder_(makeTemporaryFolder("quillmere-wayland"))
    {
        if (!std::filesystem::exists("/usr/bin/weston")) {
            failure_ = "weston is not installed (scripts/setup.sh test installs it)";
            return;
        }
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
        pid_ = startProgram({"/usr/bin/weston", "--backend=headless-backend.so",
                             std::string("--socket=") + SOCKET, "--idle-time=0", "--no-config"},
                            folder_ / "weston.log",
                            // libwayland-server writes every request of every client to the log.
                            {"XDG_RUNTIME_DIR=" + folder_.string(), "WAYLAND_DEBUG=server"});
        if (pid_ < 0 || !waitFor([&] { return std::filesystem::exists(folder_ / SOCKET); }))
            failure_ = "weston did not start: " + log();
    }
    ~HeadlessCompositor()
    {
        stopProgram(pid_, SIGTERM);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;

    bool ready() const { return failure_.empty(); }
    std::string log() const { return commandOutput("cat " + (folder_ / "weston.log").string()); }
    const std::string& skipReason() const { return failure_; }
    // The compositor and nothing else: no X display, no platform chosen unless the case does.
    std::vector<std::string> clientEnvironment() const
    {
        return {"XDG_RUNTIME_DIR=" + folder_.string(), std::string("WAYLAND_DISPLAY=") + SOCKET,
                "DISPLAY=", "XDG_SESSION_TYPE=wayland", "QT_QPA_PLATFORM="};
    }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::string failure_;
};

struct WaylandOnlyCase {
    const char* name;
    std::vector<std::string> environment;
};

void PrintTo(const WaylandOnlyCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class WaylandOnly : public ::testing::TestWithParam<WaylandOnlyCase> { };

// With Wayland as the only desktop, chosen by the README's QT_QPA_PLATFORM=wayland or found by
// WAYLAND_DISPLAY alone, the program runs there: its hosts window becomes a toplevel of the
// compositor, which places it, and the program goes on running.
TEST_P(WaylandOnly, RunsOnTheCompositor)
{
    TestNetwork net({{"WAYONLY"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HeadlessCompositor compositor;
    if (!compositor.ready())
        GTEST_SKIP() << compositor.skipReason();
    std::vector<std::string> environment = compositor.clientEnvironment();
    environment.insert(environment.end(), GetParam().environment.begin(),
                       GetParam().environment.end());
    ProgramInstance program("WAYONLY", 1);
    program.start(net, environment);

    const bool titled = waitFor(
        [&] {
            const std::string log = compositor.log();
            const auto title = log.find(".set_title(\"Net Hosts\")");
            return title != std::string::npos &&
                log.rfind("xdg_toplevel@", title) != std::string::npos;
        },
        20s);
    EXPECT_TRUE(titled) << "no toplevel \"Net Hosts\" on the compositor";
    EXPECT_EQ(program.exitStatus(3000), -1) << "the program ended:\n" << program.output();
}

INSTANTIATE_TEST_SUITE_P(Choices, WaylandOnly,
                         ::testing::Values(WaylandOnlyCase{"PlatformChosen",
                                                           {"QT_QPA_PLATFORM=wayland"}},
                                           WaylandOnlyCase{"OnlyWaylandDisplay", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
