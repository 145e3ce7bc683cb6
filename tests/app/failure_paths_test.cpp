// Start-up when the network fails it: the socket layer does not start, the binding fails,
// or there is no local address.
#include <gtest/gtest.h>

#include "startup_recorder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <QApplication>
#include <QWidget>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/splash_panel.h"
#include "app/tray_icon.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "net/network.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"
#include "support/child_process.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/message_box_watch.h"
#include "support/program_in_process.h"
#include "support/program_instance.h"
#include "support/shown_boxes.h"
#include "support/test_desktop.h"
#include "support/test_network.h"
#include "support/udp_refusal.h"
#include "support/waiting.h"

namespace {

using inprocess::onGui;

// The program itself, on a desktop with a notification area, with the kernel refusing UDP
// sockets: one box before any window, no icon ever, exit code 0 once the box is closed.
TEST(FailurePaths, SocketLayerThatDoesNotStartShowsOneBoxAndEnds)
{
    TestNetwork net(std::vector<TestHost>{{ProgramAndPeer::OWN_NAME}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    // Inherited by the program started next, from its first instruction on.
    ASSERT_TRUE(refuseIPv4UdpSockets());

    ProgramInstance instance(ProgramAndPeer::OWN_NAME, 1);
    instance.start(net, desktop.clientEnvironment());
    std::set<unsigned long> boxesSeen;
    bool otherWindowSeen = false;
    bool iconSeen = false;
    auto look = [&] {
        for (const DesktopWindow& box : desktop.windowsTitled("Initialization Error"))
            boxesSeen.insert(box.id);
        otherWindowSeen = otherWindowSeen || !desktop.windowsTitled("Net Hosts").empty();
        iconSeen = iconSeen || !desktop.trayIcons().empty();
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    auto timeLeft = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
    };
    waitFor(
        [&] {
            look();
            return !boxesSeen.empty() || instance.exitStatus() != -1;
        },
        timeLeft(), std::chrono::milliseconds(50));
    ASSERT_EQ(boxesSeen.size(), 1u) << "the message box did not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    look();
    EXPECT_EQ(boxesSeen.size(), 1u);
    EXPECT_FALSE(otherWindowSeen) << "the box comes before any window";
    const std::optional<DesktopWindow> box = desktop.window(*boxesSeen.begin());
    ASSERT_TRUE(box) << "the message box went by itself";
    desktop.pressKeysIn(*box, {"Return"});
    waitFor(
        [&] {
            look();
            return instance.exitStatus() != -1;
        },
        timeLeft(), std::chrono::milliseconds(50));
    EXPECT_EQ(instance.exitStatus(), 0) << "exit code";
    EXPECT_EQ(boxesSeen.size(), 1u) << "exactly one message box";
    EXPECT_FALSE(otherWindowSeen) << "no hosts window";
    EXPECT_FALSE(iconSeen) << "no notification-area icon";
}

bool visible(HWND window)
{
    return onGui([&] { return IsWindowVisible(window) != 0; });
}

// Start-up binds to the first address, which the host no longer has: one box while the hosts
// window is still hidden; then the program runs on and another address can be had.
TEST(FailurePaths, BindingFailureAtStartUpShowsOneBoxAndRunsOn)
{
    ProgramAndPeer hosts("12", 2);
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    hosts.changeProgramAddress("addr del " + ProgramAndPeer::programAddress(1) + "/24 dev eth0");
    ConfigHome home;
    MessageBoxWatch boxes;
    StartupRecorder recorder;
    const std::vector<std::string> oneBindingFailure = {
        "Initialization Error: Socket binding failed!"};
    int exitCode = inprocess::runStarted([&] {
        EXPECT_EQ(shownBoxes(boxes), oneBindingFailure);
        EXPECT_TRUE(visible(onGui([] { return hostsWindow; })));
        std::uint32_t before = onGui([] { return tickCount; });
        inprocess::tick();
        EXPECT_EQ(onGui([] { return tickCount; }), before + 1) << "the program runs on";

        EXPECT_EQ(inprocess::command(IDM_INTERFACE_FIRST + 1), 1);
        deliverToProgram(*hosts.peer, ProgramAndPeer::programAddress(2),
                         datagram(DG_PRESENCE, ProgramAndPeer::PEER_NAME));
        EXPECT_TRUE(onGui([] { return hostTable.contains(ProgramAndPeer::PEER_NAME); }));
        EXPECT_EQ(shownBoxes(boxes), oneBindingFailure) << "one box only";
    });
    EXPECT_EQ(exitCode, 0);
    const std::vector<std::string> lastSteps = {"status Starting net and waiting for hosts...",
                                                "message box Socket binding failed!",
                                                "hosts window shown"};
    auto shown = std::find(recorder.seen.begin(), recorder.seen.end(), lastSteps.back());
    ASSERT_GE(shown - recorder.seen.begin(), 2);
    EXPECT_EQ(std::vector<std::string>(shown - 2, shown + 1), lastSteps);
}

// A host with no interface but loopback: no box, the submenu's one greyed "No network" item
// without a mark, a tooltip on the list that says why it stays empty, and the program runs.
TEST(FailurePaths, NoLocalAddressSaysNoNetworkAndRuns)
{
    TestNetwork net(std::vector<TestHost>{{ProgramAndPeer::OWN_NAME, "none"}});
    if (net.ready())
        becomeHost(net, 1);
    else
        withoutLocalAddresses();
    ASSERT_EQ(network.addressCount, 0);
    ConfigHome home;
    MessageBoxWatch boxes;
    int exitCode = inprocess::runStarted([&] {
        EXPECT_EQ(onGui([] { return GetMenuItemCount(interfaceMenu); }), 1);
        EXPECT_EQ(inprocess::menuText(interfaceMenu, 0), "No network");
        EXPECT_EQ(onGui([] { return GetMenuState(interfaceMenu, 0, MF_BYPOSITION); }), MF_GRAYED)
            << "greyed and without a radio mark";
        EXPECT_EQ(onGui([] {
                      Window* list = findWindow(hostsListBox);
                      return list->widget->toolTip().toStdString();
                  }),
                  "No network: this computer has no network address, so no other machine can be "
                  "heard.");
        EXPECT_EQ(onGui([] { return GetSubMenu(trayMenu, 2); }),
                  onGui([] { return interfaceMenu; }));
        EXPECT_TRUE(visible(onGui([] { return hostsWindow; })));
        std::uint32_t before = onGui([] { return tickCount; });
        inprocess::tick();
        EXPECT_EQ(onGui([] { return tickCount; }), before + 1);
    });
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(boxes.shown().empty());
}

} // namespace
