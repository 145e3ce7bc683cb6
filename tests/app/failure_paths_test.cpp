// Start-up when the network fails it: the socket layer does not start, the binding fails,
// or there is no local address.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <QApplication>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "app/splash_panel.h"
#include "app/tray_icon.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "res/resource_ids.h"
#include "app/preferences.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/endpoint.h"
#include "support/message_boxes.h"
#include "support/program_host.h"
#include "support/program_in_process.h"
#include "support/test_network.h"
#include "support/virtual_display.h"

namespace {

using inprocess::onGui;

std::string fromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The program itself, on a desktop with a notification area, with the kernel refusing UDP
// sockets: one box before any window, no icon ever, exit code 0 once the box is closed.
TEST(FailurePaths, SocketLayerThatDoesNotStartShowsOneBoxAndEnds)
{
    std::string program = fromEnvironment("QUILLMERE_PROGRAM");
    std::string shim = fromEnvironment("QUILLMERE_BINARY_DIR") + "/tests/librefuse_udp_socket.so";
    if (program.empty())
        GTEST_SKIP() << "QUILLMERE_PROGRAM is not set: run the tests through ctest";
    TestNetwork net(std::vector<TestHost>{{ProgramAndPeer::OWN_NAME}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    VirtualDisplay display(true);
    SKIP_WITHOUT_DISPLAY(display);
    ConfigHome home;

    HostProcess instance = net.start(1, {program},
                                     {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb",
                                      "LD_PRELOAD=" + shim,
                                      "ASAN_OPTIONS=verify_asan_link_order=0"});
    std::set<std::string> boxesSeen;
    bool otherWindowSeen = false;
    bool iconSeen = false;
    auto look = [&] {
        for (const std::string& box : display.windowsTitled("Initialization Error"))
            boxesSeen.insert(box);
        otherWindowSeen = otherWindowSeen || !display.windowsTitled("Net Hosts").empty();
        iconSeen = iconSeen || display.trayIconCount() > 0;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (boxesSeen.empty() && std::chrono::steady_clock::now() < deadline && instance.wait(0) == -1) {
        look();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(boxesSeen.size(), 1u) << "the message box did not show";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    look();
    EXPECT_EQ(boxesSeen.size(), 1u);
    EXPECT_FALSE(otherWindowSeen) << "the box comes before any window";
    display.run("xdotool windowactivate --sync " + *boxesSeen.begin() + " key Return");
    while (instance.wait(50) == -1 && std::chrono::steady_clock::now() < deadline)
        look();
    EXPECT_EQ(instance.wait(0), 0) << "exit code";
    EXPECT_EQ(boxesSeen.size(), 1u) << "exactly one message box";
    EXPECT_FALSE(otherWindowSeen) << "no hosts window";
    EXPECT_FALSE(iconSeen) << "no notification-area icon";
}

bool visible(HWND window)
{
    return onGui([&] { return IsWindowVisible(window) != 0; });
}

// Start-up binds to the first address, which the host no longer has: one box, during which
// the hosts window is still hidden; then the program runs on and another address can be had.
TEST(FailurePaths, BindingFailureAtStartUpShowsOneBoxAndRunsOn)
{
    ProgramAndPeer hosts("12", 2);
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    hosts.changeProgramAddress("addr del " + ProgramAndPeer::programAddress(1) + "/24 dev eth0");
    ConfigHome home;
    int exitCode = inprocess::runProgram([&] {
        ASSERT_TRUE(inprocess::waitUntil([] { return !messageboxes::shown().empty(); }));
        EXPECT_FALSE(visible(onGui([] { return hostsWindow; }))) << "still hidden during the box";
        EXPECT_EQ(inprocess::splashStatus(), "Starting net and waiting for hosts...");
        EXPECT_EQ(onGui(messageboxes::closeAll),
                  std::vector<std::string>{"Initialization Error: Socket binding failed!"});

        inprocess::waitForStartup();
        inprocess::stopTickTimer();
        EXPECT_TRUE(visible(onGui([] { return hostsWindow; })));
        std::uint32_t before = onGui([] { return tickCount; });
        inprocess::tick();
        EXPECT_EQ(onGui([] { return tickCount; }), before + 1) << "the program runs on";
        EXPECT_TRUE(onGui(messageboxes::shown).empty()) << "one box only";

        EXPECT_EQ(inprocess::command(IDM_INTERFACE_FIRST + 1), 1);
        EXPECT_TRUE(onGui(messageboxes::shown).empty());
        deliverToProgram(*hosts.peer, ProgramAndPeer::programAddress(2),
                         datagram(DG_PRESENCE, ProgramAndPeer::PEER_NAME));
        EXPECT_TRUE(onGui([] { return hostTable.contains(ProgramAndPeer::PEER_NAME); }));
    });
    EXPECT_EQ(exitCode, 0);
}

// A host with no interface but loopback: no box, an empty submenu, and the program runs.
TEST(FailurePaths, NoLocalAddressLeavesTheSubmenuEmptyAndRuns)
{
    TestNetwork net(std::vector<TestHost>{{ProgramAndPeer::OWN_NAME, "none"}});
    if (net.ready())
        becomeHost(net, 1);
    else
        withoutLocalAddresses();
    ASSERT_EQ(endpoint::addressCount(), 0);
    ConfigHome home;
    int exitCode = inprocess::runStarted([] {
        EXPECT_TRUE(onGui(messageboxes::shown).empty());
        EXPECT_EQ(onGui([] { return GetMenuItemCount(interfaceMenu); }), 0);
        EXPECT_EQ(onGui([] { return GetSubMenu(trayMenu, 2); }), onGui([] { return interfaceMenu; }));
        EXPECT_TRUE(visible(onGui([] { return hostsWindow; })));
        std::uint32_t before = onGui([] { return tickCount; });
        inprocess::tick();
        EXPECT_EQ(onGui([] { return tickCount; }), before + 1);
    });
    EXPECT_EQ(exitCode, 0);
}

}
