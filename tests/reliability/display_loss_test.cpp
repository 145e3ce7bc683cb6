// The X server going away under a running program, as when the session ends or the server
// crashes: the program ends by itself, without hanging and without crashing.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

#include "support/child_process.h"
#include "support/program_instance.h"
#include "support/test_desktop.h"
#include "support/test_network.h"
#include "support/waiting.h"

namespace {

using namespace std::chrono_literals;

TEST(DisplayLoss, ProgramEndsWithoutHangingOrCrashing)
{
    TestNetwork net({{"quill-display"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();

    ProgramInstance instance("quill-display", 1);
    instance.start(net, desktop.clientEnvironment());
    ASSERT_TRUE(waitFor([&] { return !desktop.windowsTitled("Net Hosts").empty(); }, 20s))
        << "the hosts window did not show: " << instance.output();
    desktop.endDisplay();

    const int status = instance.exitStatus(15000);
    EXPECT_NE(status, -1) << "the program still runs 15 s after its display went away";
    EXPECT_LT(status, 128) << "the program ended by signal " << status - 128;
}

} // namespace
