// The X server going away under a running program, as when the session ends or the server
// crashes: the program ends by itself, without hanging and without crashing.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/child_process.h"
#include "support/desktop_windows.h"
#include "support/temporary_folder.h"
#include "support/test_network.h"
#include "support/virtual_desktop.h"

namespace {

using namespace std::chrono_literals;

TEST(DisplayLoss, ProgramEndsWithoutHangingOrCrashing)
{
    const char* program = std::getenv("QUILLMERE_PROGRAM");
    if (program == nullptr)
        GTEST_SKIP() << "QUILLMERE_PROGRAM is not set: run the tests through ctest";
    TestNetwork net({{"quill-display"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    VirtualDesktop desktop;
    if (!desktop.failure().empty())
        GTEST_SKIP() << desktop.failure();
    const std::filesystem::path configuration = makeTemporaryFolder("quillmere-display-loss");

    HostProcess instance = net.start(1, {program}, {"XDG_CONFIG_HOME=" + configuration.string()});
    ASSERT_TRUE(waitFor([] { return !windowsTitled("Net Hosts").empty(); }, 20s))
        << "the hosts window did not show: " << instance.output();
    desktop.endDisplay();

    const int status = instance.wait(15000);
    EXPECT_NE(status, -1) << "the program still runs 15 s after its display went away";
    EXPECT_LT(status, 128) << "the program ended by signal " << status - 128;
    std::filesystem::remove_all(configuration);
}

} // namespace
