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
