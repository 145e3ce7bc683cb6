// The network failing under a running program: its address and link go away and come back,
// or every send fails. The program runs on, says nothing, and works again once the network
// does (after the user picks the interface again, where the socket was lost).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/message_box_watch.h"
#include "support/program_in_process.h"
#include "support/shown_boxes.h"
#include "support/test_peer.h"
#include "support/udp_refusal.h"
#include "talk/chat_windows.h"

namespace {

using namespace std::chrono_literals;
using inprocess::onGui;

const std::string PROGRAM_ADDRESS = ProgramAndPeer::programAddress();
constexpr const char* OWN_NAME = ProgramAndPeer::OWN_NAME;
constexpr const char* PEER_NAME = ProgramAndPeer::PEER_NAME;

bool peerKnown()
{
    return onGui([] { return hostTable.contains(PEER_NAME); });
}

std::uint32_t ticks()
{
    return onGui([] { return tickCount; });
}

// Whether the program's presence broadcast of the next tick leaves through its interface. The
// driver runs in the program's host, as the program does.
bool presenceGoesOut()
{
    OutgoingCapture capture("eth0");
    inprocess::tick();
    std::vector<std::string> sent = capture.drain(300ms);
    return std::find(sent.begin(), sent.end(), datagram(DG_PRESENCE, OWN_NAME)) != sent.end();
}

TEST(NetworkFaults, AddressAndLinkLostWhileRunningThenTheInterfaceIsPickedAgain)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    MessageBoxWatch boxes;
    int exitCode = inprocess::runStarted([&] {
        deliverToProgram(*hosts.peer, PROGRAM_ADDRESS, datagram(DG_PRESENCE, PEER_NAME));
        ASSERT_TRUE(peerKnown());
        ASSERT_TRUE(presenceGoesOut());

        hosts.changeProgramAddress("addr del " + PROGRAM_ADDRESS + "/24 dev eth0");
        hosts.changeProgramAddress("link set eth0 down");
        std::uint32_t before = ticks();
        for (int tick = 0; tick < 3; ++tick)
            inprocess::tick();
        hosts.peer->sendTo(PROGRAM_ADDRESS, datagram(DG_PRESENCE, PEER_NAME));
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(ticks(), before + 3) << "the program runs on without its network";
        EXPECT_FALSE(peerKnown()) << "the silent peer expired; nothing of it arrived";
        EXPECT_TRUE(shownBoxes(boxes).empty()) << "a lost network is not reported";

        hosts.changeProgramAddress("link set eth0 up");
        hosts.changeProgramAddress("addr add " + PROGRAM_ADDRESS + "/24 dev eth0");
        EXPECT_EQ(inprocess::command(IDM_INTERFACE_FIRST), 1);
        EXPECT_TRUE(shownBoxes(boxes).empty()) << "binding to the address again works";
        deliverToProgram(*hosts.peer, PROGRAM_ADDRESS, datagram(DG_PRESENCE, PEER_NAME));
        EXPECT_TRUE(peerKnown()) << "datagrams arrive again";
        EXPECT_TRUE(presenceGoesOut()) << "presence goes out again";
    });
    EXPECT_EQ(exitCode, 0);
}

// Sends a presence of each name written to it, one line each, to the limited broadcast address.
const std::string BROADCASTER = "import socket, sys\n"
                                "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                                "s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)\n"
                                "s.bind(('" +
    ProgramAndPeer::peerAddress() +
    "', 0))\n"
    "print('ready', flush=True)\n"
    "while True:\n"
    "    name = sys.stdin.readline().strip()\n"
    "    if not name:\n"
    "        break\n"
    "    s.sendto(b'\\0' + name.encode() + b'\\0', ('255.255.255.255', 6666))\n";

// Sends until the program knows the name, for a link that may still be coming up.
template <typename Send>
bool heardAfterResending(const std::string& name, Send send)
{
    for (int attempt = 0; attempt < 25; ++attempt) {
        send();
        if (inprocess::waitUntil([&] { return hostTable.contains(name.c_str()); }, 200ms))
            return true;
    }
    return false;
}

// The link that holds the program's address is replaced while it runs, as when an adapter is
// plugged in again: same name, same address, a new interface index. Broadcasts come in on the
// new link and are heard again, without the user picking the interface again.
TEST(NetworkFaults, LinkReplacedWhileRunningBroadcastsAreHeardAgain)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    HostProcess broadcaster = hosts.net.start(2, {"/usr/bin/env", "python3", "-c", BROADCASTER});
    ASSERT_TRUE(broadcaster.waitForOutput("ready", 10000));
    int exitCode = inprocess::runStarted([&] {
        ASSERT_TRUE(heardAfterResending("heard-before", [&] {
            broadcaster.writeLine("heard-before");
        })) << "a broadcast is heard on the link the program was bound on";

        hosts.changeProgramAddress("link del eth0");
        hosts.changeProgramAddress("link add eth0 type veth peer name h1n1 netns " +
                                   hosts.net.name() + "-sw");
        hosts.changeProgramAddress("addr add " + PROGRAM_ADDRESS + "/24 dev eth0");
        hosts.changeProgramAddress("link set eth0 up");
        hosts.changeProgramAddress("-n " + hosts.net.name() + "-sw link set h1n1 master br1 up");

        ASSERT_TRUE(heardAfterResending("unicast-after", [&] {
            hosts.peer->sendTo(PROGRAM_ADDRESS, datagram(DG_PRESENCE, "unicast-after"));
        })) << "the new link carries datagrams to the program";
        EXPECT_TRUE(heardAfterResending("heard-after", [&] {
            broadcaster.writeLine("heard-after");
        })) << "broadcasts are heard on the new link";
        EXPECT_TRUE(presenceGoesOut()) << "presence goes out on the new link";
    });
    EXPECT_EQ(exitCode, 0);
}

std::optional<int> historyLines(const char* peer)
{
    return onGui([&]() -> std::optional<int> {
        int slot = findChatSlot(peer);
        if (slot == -1)
            return std::nullopt;
        return static_cast<int>(
            SendDlgItemMessageA(chatSlots[slot].window, IDC_LIST, LB_GETCOUNT, 0, 0));
    });
}

// As the "S" button does with a typed line.
void sendChatLine(const char* peer, const char* text)
{
    onGui([&] {
        HWND window = chatSlots[findChatSlot(peer)].window;
        SetDlgItemTextA(window, IDC_CHAT_EDIT, text);
        SendMessageA(window, WM_COMMAND, IDOK, 0);
    });
}

TEST(NetworkFaults, EverySendFailingLeavesTheProgramRunningAndListening)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    MessageBoxWatch boxes;
    int exitCode = inprocess::runStarted([&] {
        ASSERT_TRUE(onGui(refuseSends)) << "no system call filter for this architecture";
        OutgoingCapture capture("eth0");

        deliverToProgram(*hosts.peer, PROGRAM_ADDRESS, datagram(DG_PRESENCE, PEER_NAME));
        EXPECT_TRUE(peerKnown()) << "reading goes on";
        for (int tick = 0; tick < 2; ++tick)
            inprocess::tick();
        deliverToProgram(*hosts.peer, PROGRAM_ADDRESS, datagram(DG_INFO_REQUEST, PEER_NAME));
        deliverToProgram(*hosts.peer, PROGRAM_ADDRESS, datagram(DG_CHAT, PEER_NAME, "hello"));
        ASSERT_EQ(historyLines(PEER_NAME), 1);
        sendChatLine(PEER_NAME, "hi");
        EXPECT_EQ(historyLines(PEER_NAME), 2) << "the own line shows though it did not go out";
        onGui([] {
            SendMessageA(chatSlots[findChatSlot(PEER_NAME)].window, WM_COMMAND, IDC_RING_BUTTON, 0);
        });

        EXPECT_TRUE(capture.drain(300ms).empty()) << "nothing left the program";
        EXPECT_TRUE(shownBoxes(boxes).empty()) << "failed sends are not reported";
        std::uint32_t before = ticks();
        inprocess::tick();
        EXPECT_EQ(ticks(), before + 1);
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
