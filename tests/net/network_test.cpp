// The network endpoint on real sockets, between hosts of a test network.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>

#include "support/child_process.h"
#include "support/host_endpoint.h"

namespace {

constexpr int WSAEACCES_CODE = 10013;
const std::string ALPHA_1 = TestNetwork::address(1);
const std::string BRAVO_1 = TestNetwork::address(2);

std::string text(std::size_t length, char filler)
{
    return std::string(length, filler);
}

void send(HostEndpoint& from, const std::string& to, DatagramType type, const std::string& payload)
{
    from.network().sendTo(type, addressOf(to), static_cast<std::uint32_t>(payload.size()),
                          payload.data());
}

void broadcast(HostEndpoint& from, const std::string& payload)
{
    from.network().broadcast(DG_CHAT, static_cast<std::uint32_t>(payload.size()), payload.data());
}

using Datagrams = std::vector<ReceivedDatagram>;

// Binds each to its host's first address, as start-up does.
bool bindAll(const std::vector<HostEndpoint*>& hosts)
{
    bool all = true;
    for (HostEndpoint* host : hosts)
        all = host->bind(0) == 1 && all;
    return all;
}

} // namespace

TEST(NetworkEndpoint, BroadcastReachesEveryHostOnTheBridgeAndTheSenderOnce)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}, {"CHARLIE"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2), charlie(net, 3);
    ASSERT_TRUE(bindAll({&alpha, &bravo, &charlie}));

    alpha.network().broadcast(DG_PRESENCE, 0, nullptr);
    receiveAtLeast({{&alpha, 1}, {&bravo, 1}, {&charlie, 1}});
    letStrayDatagramsArrive({&alpha, &bravo, &charlie});

    Datagrams presence = {datagramFrom(ALPHA_1, DG_PRESENCE, "ALPHA")};
    EXPECT_EQ(alpha.received, presence);
    EXPECT_EQ(bravo.received, presence);
    EXPECT_EQ(charlie.received, presence);
}

TEST(NetworkEndpoint, SendToOneHostReachesOnlyThatHost)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}, {"CHARLIE"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2), charlie(net, 3);
    ASSERT_TRUE(bindAll({&alpha, &bravo, &charlie}));

    // Had the line reached anyone else, it would stand there before the broadcast behind it.
    send(alpha, BRAVO_1, DG_CHAT, "hello");
    broadcast(alpha, "marker");
    receiveAtLeast({{&alpha, 1}, {&bravo, 2}, {&charlie, 1}});

    EXPECT_EQ(payloadsOf(bravo), (std::vector<std::string>{"hello", "marker"}));
    EXPECT_EQ(bravo.received[0], datagramFrom(ALPHA_1, DG_CHAT, "ALPHA", "hello"));
    EXPECT_EQ(payloadsOf(charlie), std::vector<std::string>{"marker"});
    EXPECT_EQ(payloadsOf(alpha), std::vector<std::string>{"marker"});
}

// DELTA sits on both networks and runs two instances, one bound to each of its addresses.
TEST(NetworkEndpoint, OnAHostWithTwoNetworksEachInstanceTakesPartInItsOwnNetworkOnly)
{
    TestNetwork net({{"ALPHA", "1"}, {"DELTA", "12"}, {"ECHO", "2"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    const std::string delta1 = TestNetwork::address(2, 1), delta2 = TestNetwork::address(2, 2);
    const std::string echo2 = TestNetwork::address(3, 2);
    HostEndpoint alpha(net, 1), deltaFirst(net, 2), deltaSecond(net, 2), echo(net, 3);
    ASSERT_EQ(deltaSecond.network().addressCount, 2);
    EXPECT_STREQ(deltaSecond.network().addresses[0], delta1.c_str());
    EXPECT_STREQ(deltaSecond.network().addresses[1], delta2.c_str());
    ASSERT_EQ(deltaSecond.bind(1), 1);
    ASSERT_TRUE(bindAll({&deltaFirst, &alpha, &echo}));
    std::vector<HostEndpoint*> everyone = {&alpha, &deltaFirst, &deltaSecond, &echo};

    broadcast(alpha, "first network");
    broadcast(echo, "second network");
    broadcast(deltaSecond, "from delta");
    // The unicast goes once the broadcasts are in: the kernel's arrival stamps, by which reads
    // merge the two sockets, need not keep the sending order of a broadcast flooded through
    // the bridge and a unicast sent right behind it.
    receiveAtLeast({{&alpha, 1}, {&deltaFirst, 1}, {&deltaSecond, 2}, {&echo, 2}});
    send(echo, delta2, DG_CHAT, "to delta");
    receiveAtLeast({{&deltaSecond, 3}});
    letStrayDatagramsArrive(everyone);

    EXPECT_EQ(payloadsOf(alpha), std::vector<std::string>{"first network"});
    EXPECT_EQ(payloadsOf(deltaFirst), std::vector<std::string>{"first network"});
    EXPECT_EQ(deltaSecond.received,
              (Datagrams{datagramFrom(echo2, DG_CHAT, "ECHO", "second network"),
                         datagramFrom(delta2, DG_CHAT, "DELTA", "from delta"),
                         datagramFrom(echo2, DG_CHAT, "ECHO", "to delta")}));
    EXPECT_EQ(echo.received,
              (Datagrams{datagramFrom(echo2, DG_CHAT, "ECHO", "second network"),
                         datagramFrom(delta2, DG_CHAT, "DELTA", "from delta")}));
}

TEST(NetworkEndpoint, AfterABroadcastASendToOneHostGoesOutWithoutTheBroadcastPermission)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2);
    ASSERT_TRUE(bindAll({&alpha, &bravo}));

    broadcast(alpha, "before");
    // To the broadcast address, only the permission would let a send through.
    alpha.network().sendTo(DG_CHAT, INADDR_BROADCAST, 4, "leak");
    EXPECT_EQ(WSAGetLastError(), WSAEACCES_CODE);
    broadcast(alpha, "after");
    receiveAtLeast({{&bravo, 2}});

    EXPECT_EQ(payloadsOf(bravo), (std::vector<std::string>{"before", "after"}));
}

// A raw socket of the host with the broadcast permission on, sending one datagram.
SOCKET broadcastingSocketOf(TestNetwork& net, int host)
{
    net.enter(host);
    SOCKET raw = socket(AF_INET, SOCK_DGRAM, 0);
    net.leave();
    EXPECT_NE(raw, INVALID_SOCKET);
    int on = 1;
    setsockopt(raw, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof(on));
    return raw;
}

void sendRaw(SOCKET raw, const std::string& to, const std::string& payload)
{
    sockaddr_in destination = {};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(UDP_PORT);
    destination.sin_addr.s_addr = addressOf(to);
    std::string bytes = datagramFrom("", DG_CHAT, "PEER", payload).bytes;
    EXPECT_EQ(sendto(raw, bytes.data(), static_cast<int>(bytes.size()), 0,
                     reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)),
              static_cast<int>(bytes.size()))
        << "to " << to;
}

void sendFromHost(TestNetwork& net, int host, const std::string& to, const std::string& payload)
{
    SOCKET raw = broadcastingSocketOf(net, host);
    ASSERT_NE(raw, INVALID_SOCKET);
    sendRaw(raw, to, payload);
    closesocket(raw);
}

// As Windows delivers them to a socket bound to an address of the subnet: the directed
// broadcast of the bound address's subnet is read, that of the host's other subnet is not, as
// no broadcast that came in on the other interface is.
TEST(NetworkEndpoint, DirectedBroadcastsOfTheBoundSubnetAreHeard)
{
    TestNetwork net({{"ALPHA", "12"}, {"BRAVO", "1"}, {"CHARLIE", "2"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    // A second instance on ALPHA takes part in the other network.
    HostEndpoint alpha(net, 1), alphaSecond(net, 1);
    ASSERT_EQ(alpha.bind(0), 1);
    ASSERT_EQ(alphaSecond.bind(1), 1);

    sendFromHost(net, 3, "198.19.0.255", "other subnet");
    sendFromHost(net, 2, "198.18.0.255", "own subnet");
    sendFromHost(net, 2, ALPHA_1, "unicast");
    receiveAtLeast({{&alpha, 2}, {&alphaSecond, 1}});
    letStrayDatagramsArrive({&alpha, &alphaSecond});

    // The two reach two sockets of the endpoint, so either may be read first.
    Datagrams heard = alpha.received;
    std::sort(heard.begin(), heard.end(), [](const ReceivedDatagram& a, const ReceivedDatagram& b) {
        return a.bytes < b.bytes;
    });
    EXPECT_EQ(heard,
              (Datagrams{datagramFrom(BRAVO_1, DG_CHAT, "PEER", "own subnet"),
                         datagramFrom(BRAVO_1, DG_CHAT, "PEER", "unicast")}));
    EXPECT_EQ(
        alphaSecond.received,
        (Datagrams{datagramFrom(TestNetwork::address(3, 2), DG_CHAT, "PEER", "other subnet")}));
}

// A broadcast and a datagram sent to the host reach different sockets of the endpoint; one
// sender's datagrams are still read in the order sent, however closely they follow each other.
TEST(NetworkEndpoint, OneSendersBroadcastsAndDatagramsToTheHostAreReadInTheOrderSent)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2);
    ASSERT_TRUE(bindAll({&alpha, &bravo}));
    std::vector<std::string> sent;
    for (int pair = 0; pair < 12; ++pair) {
        sent.push_back("broadcast " + std::to_string(pair));
        broadcast(bravo, sent.back());
        sent.push_back("unicast " + std::to_string(pair));
        send(bravo, ALPHA_1, DG_CHAT, sent.back());
    }
    receiveAtLeast({{&alpha, sent.size()}});
    letStrayDatagramsArrive({&alpha});
    EXPECT_EQ(payloadsOf(alpha), sent);
}

// How often the calling thread has given up its processor to wait: each wait on the sockets, a
// timer or the queue that ends in a wake counts one.
long ownWaits()
{
    std::ifstream status("/proc/thread-self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    }
    ADD_FAILURE() << "no voluntary_ctxt_switches in /proc/thread-self/status";
    return 0;
}

// ALPHA bound as start-up binds it, and a socket on BRAVO that sends to it.
class NetworkEndpointReadingBroadcasts : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TEST_NETWORK(net);
        alpha = std::make_unique<HostEndpoint>(net, 1);
        ASSERT_EQ(alpha->bind(0), 1);
        bravo = broadcastingSocketOf(net, 2);
        ASSERT_NE(bravo, INVALID_SOCKET);
    }
    void TearDown() override
    {
        if (bravo != INVALID_SOCKET)
            closesocket(bravo);
    }

    TestNetwork net{{{"ALPHA"}, {"BRAVO"}}};
    std::unique_ptr<HostEndpoint> alpha;
    SOCKET bravo = INVALID_SOCKET;
};

// Presences arrive as broadcasts from every host at an even pace, here as from a LAN of 150. Once
// they come that often the endpoint reads them in a few batches rather than one wake each,
// still in their order; once they stop, it goes back to waiting on the sockets, with no timer
// left to wake it.
TEST_F(NetworkEndpointReadingBroadcasts, AtAnEvenPaceInOrderInAFewWakesAndNoneAfterThem)
{
    constexpr int BROADCASTS = 40;
    std::vector<std::string> sent;
    for (int number = 0; number < BROADCASTS; ++number)
        sent.push_back("presence " + std::to_string(number));

    long before = ownWaits();
    // From a thread of its own, so that this thread's waits are the endpoint's alone.
    std::thread sender([&] {
        for (const std::string& payload : sent) {
            sendRaw(bravo, "198.18.0.255", payload);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    receiveAtLeast({{alpha.get(), sent.size()}});
    long whileSent = ownWaits() - before;
    sender.join();
    EXPECT_EQ(payloadsOf(*alpha), sent);
    EXPECT_LT(whileSent, BROADCASTS / 2) << "waits while " << BROADCASTS << " broadcasts came";

    long quietBefore = ownWaits();
    pumpMessages({alpha.get()}, 1500, [] { return false; });
    // The look that finds nothing after the last batch, and the end of the pump.
    EXPECT_LE(ownWaits() - quietBefore, 2) << "waits in 1.5 s with nothing arriving";
    EXPECT_EQ(alpha->received.size(), sent.size());
}

// While broadcasts are read in batches, a datagram to the host is still read as it comes, and
// after the broadcasts that arrived before it, which its wake reads too.
TEST_F(NetworkEndpointReadingBroadcasts, ADatagramToTheHostAtOnceAfterTheBroadcastsBeforeIt)
{
    // Each batch of broadcasts is read this long after the previous one, once eight came within
    // a second.
    constexpr auto BROADCAST_HOLD = std::chrono::milliseconds(250);
    std::vector<std::string> sent;
    for (int number = 0; number < 8; ++number) {
        sent.push_back("presence " + std::to_string(number));
        sendRaw(bravo, "198.18.0.255", sent.back());
    }
    receiveAtLeast({{alpha.get(), sent.size()}});

    auto sentAt = std::chrono::steady_clock::now();
    for (const char* payload : {"during the hold", "just before"}) {
        sent.push_back(payload);
        sendRaw(bravo, "198.18.0.255", payload);
    }
    sent.push_back("to the host");
    sendRaw(bravo, ALPHA_1, sent.back());
    receiveAtLeast({{alpha.get(), sent.size()}});
    auto readAfter = std::chrono::steady_clock::now() - sentAt;

    EXPECT_EQ(payloadsOf(*alpha), sent);
    EXPECT_LT(readAfter, BROADCAST_HOLD / 2)
        << "read after " << std::chrono::duration_cast<std::chrono::milliseconds>(readAfter).count()
        << " ms";
}

struct PortHolder {
    const char* name;
    const char* address;
    bool reuse;
    int expectedBind;
};

class NetworkEndpointWithPortHeld : public testing::TestWithParam<PortHolder> { };

// Another program on the host holds port 6666 before the instance binds; once it has gone, a new
// bind succeeds.
TEST_P(NetworkEndpointWithPortHeld, BindsOnlyWhereTheHolderAllowsAndHearsNothingUnbound)
{
    const PortHolder& holder = GetParam();
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2);
    ASSERT_EQ(bravo.bind(0), 1);
    std::string script = std::string("import socket, sys\n"
                                     "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n") +
        (holder.reuse ? "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n" : "") +
        "s.bind(('" + holder.address + "', 6666))\nprint('held', flush=True)\nsys.stdin.read(1)\n";
    HostProcess holding = net.start(1, {"/usr/bin/env", "python3", "-c", script});
    ASSERT_TRUE(holding.waitForOutput("held", 10000));

    int bound;
    std::vector<ShownMessageBox> boxes;
    {
        MessageBoxWatch watch;
        bound = alpha.bind(0);
        boxes = watch.shown();
    }
    ASSERT_EQ(bound, holder.expectedBind);
    if (bound == 1) {
        EXPECT_TRUE(boxes.empty());
        return;
    }
    ASSERT_TRUE(shownOneInitializationError(boxes, "Socket binding failed!"));

    send(bravo, ALPHA_1, DG_CHAT, "while unbound");
    letStrayDatagramsArrive({&alpha});
    EXPECT_TRUE(alpha.received.empty());

    holding.writeLine("go");
    ASSERT_EQ(holding.wait(10000), 0);
    ASSERT_EQ(alpha.bind(0), 1);
    send(bravo, ALPHA_1, DG_CHAT, "bound again");
    receiveAtLeast({{&alpha, 1}});
    EXPECT_EQ(payloadsOf(alpha), std::vector<std::string>{"bound again"});
}

INSTANTIATE_TEST_SUITE_P(Holders, NetworkEndpointWithPortHeld,
                         testing::Values(PortHolder{"AnyAddress", "0.0.0.0", false, 0},
                                         PortHolder{"SameAddress", "198.18.0.1", false, 0},
                                         PortHolder{"BroadcastAddress", "255.255.255.255", false,
                                                    0},
                                         PortHolder{"AnyAddressSharing", "0.0.0.0", true, 1}),
                         [](const auto& holder) { return std::string(holder.param.name); });

TEST(NetworkEndpoint, RefusedIndicesKeepTheCurrentSocketAndShowNothing)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}, {"CHARLIE", "none"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2), charlie(net, 3);
    ASSERT_TRUE(bindAll({&alpha, &bravo}));
    ASSERT_EQ(alpha.network().addressCount, 1);
    ASSERT_EQ(charlie.network().addressCount, 0);

    MessageBoxWatch watch;
    for (int index : {1, 2, 16, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(alpha.bind(index), 0) << "index " << index;
    EXPECT_EQ(charlie.bind(0), 0) << "with no address";
    EXPECT_TRUE(watch.shown().empty());

    send(bravo, ALPHA_1, DG_CHAT, "still there");
    receiveAtLeast({{&alpha, 1}});
    EXPECT_EQ(payloadsOf(alpha), std::vector<std::string>{"still there"});
}

TEST(NetworkEndpoint, AReadWithNothingWaitingReturnsAtOnce)
{
    TestNetwork net({{"ALPHA"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1);
    ASSERT_EQ(alpha.bind(0), 1);

    auto start = std::chrono::steady_clock::now();
    readOne(alpha);
    EXPECT_EQ(alpha.received.back().length, SOCKET_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// What arrives is read whole up to the buffer's size; a longer datagram reads as SOCKET_ERROR and
// is gone, so the next read takes the next one.
TEST(NetworkEndpoint, DatagramsAreReadWholeUpToTheBufferSize)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2);
    ASSERT_TRUE(bindAll({&alpha, &bravo}));
    net.enter(2);
    SOCKET raw = socket(AF_INET, SOCK_DGRAM, 0);
    net.leave();
    ASSERT_NE(raw, INVALID_SOCKET);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(UDP_PORT);
    to.sin_addr.s_addr = addressOf(ALPHA_1);

    std::vector<std::string> sent = {"", text(RECEIVE_BUFFER_SIZE, 'a'),
                                     text(RECEIVE_BUFFER_SIZE + 1, 'b'), "next"};
    for (const std::string& datagram : sent)
        sendto(raw, datagram.data(), static_cast<int>(datagram.size()), 0,
               reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    closesocket(raw);
    receiveAtLeast({{&alpha, sent.size()}});

    ASSERT_EQ(alpha.received.size(), sent.size());
    EXPECT_EQ(alpha.received[0].length, 0);
    EXPECT_EQ(alpha.received[1].length, RECEIVE_BUFFER_SIZE);
    EXPECT_EQ(alpha.received[1].bytes, sent[1]);
    EXPECT_EQ(alpha.received[2].length, SOCKET_ERROR);
    EXPECT_EQ(alpha.received[3].bytes, "next");
    EXPECT_EQ(alpha.received[3].source, BRAVO_1);
}

// One notification while nothing is read, however long the datagrams wait; then one per read
// while more wait, and none once all are read.
TEST(NetworkEndpoint, OneNotificationForEachWaitingDatagram)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2);
    ASSERT_TRUE(bindAll({&alpha, &bravo}));
    for (const char* line : {"one", "two", "three"})
        send(bravo, ALPHA_1, DG_CHAT, line);

    letStrayDatagramsArrive({&alpha}, false);
    EXPECT_EQ(alpha.notifications, 1);

    alpha.notifications = 0;
    readOne(alpha);
    receiveAtLeast({{&alpha, 3}});
    letStrayDatagramsArrive({&alpha});
    EXPECT_EQ(alpha.notifications, 2);
    EXPECT_EQ(payloadsOf(alpha), (std::vector<std::string>{"one", "two", "three"}));
}

// A burst that the program reads more slowly than it arrives: the reading thread keeps what it
// may, waits for the program to make room and goes on, so that everything the kernel held is
// read, in its order.
TEST(NetworkEndpoint, ABurstBeyondWhatIsKeptIsReadWholeAndInOrder)
{
    constexpr int BURST = 2000;
    // The kernel must hold what the reading thread does not keep: some 830 bytes a datagram of
    // the half of the buffer that the endpoint asks for that fills before a flood's datagrams
    // are dropped, which net.core.rmem_max may cut.
    std::ifstream limit("/proc/sys/net/core/rmem_max");
    long rmemMax = 0;
    if (!(limit >> rmemMax) || rmemMax < (2L << 20))
        GTEST_SKIP() << "net.core.rmem_max is " << rmemMax << ", too little for a burst of "
                     << BURST;
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2);
    ASSERT_TRUE(bindAll({&alpha, &bravo}));
    std::vector<std::string> sent;
    for (int line = 0; line < BURST; ++line) {
        sent.push_back(std::to_string(line));
        send(bravo, ALPHA_1, DG_CHAT, sent.back());
    }

    receiveAtLeast({{&alpha, BURST}});
    EXPECT_EQ(payloadsOf(alpha), sent);
}

// A program that reads more slowly than BRAVO floods it, with broadcasts and datagrams sent to
// it, until the sockets' buffers would overflow: the reading thread drops BRAVO's datagrams
// rather than let the kernel drop whatever comes next, so that each of the few that CHARLIE
// sends meanwhile (an info request, a chat line) is read, and what is read keeps its order.
TEST(NetworkEndpoint, AFloodFromOneHostLosesNothingThatAnotherHostSends)
{
    constexpr int FLOOD_MS = 1500;
    constexpr int BRAVO_PER_MS = 10;
    constexpr int CHARLIE_EVERY_MS = 50;
    // About 4,000 a second, a quarter of what BRAVO sends to the host alone.
    constexpr auto DISPATCH_TIME = std::chrono::microseconds(250);
    TestNetwork net({{"ALPHA"}, {"BRAVO"}, {"CHARLIE"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2), charlie(net, 3);
    ASSERT_TRUE(bindAll({&alpha, &bravo, &charlie}));
    std::atomic<bool> flooding = true;
    std::vector<std::string> fromCharlie;
    std::thread flood([&] {
        auto start = std::chrono::steady_clock::now();
        int sequence = 0;
        for (int ms = 0; ms < FLOOD_MS; ++ms) {
            for (int count = 0; count < BRAVO_PER_MS; ++count) {
                send(bravo, ALPHA_1, DG_CHAT, "B" + std::to_string(sequence++));
                broadcast(bravo, "B" + std::to_string(sequence++));
            }
            if (ms % CHARLIE_EVERY_MS == 0) {
                fromCharlie.push_back("C" + std::to_string(fromCharlie.size()));
                send(charlie, ALPHA_1, DG_CHAT, fromCharlie.back());
            }
            std::this_thread::sleep_until(start + std::chrono::milliseconds(ms + 1));
        }
        flooding = false;
    });
    // One read for each message taken, each followed by the time its dispatch would take.
    pumpMessages({&alpha}, FLOOD_MS + 10000, [&] {
        std::this_thread::sleep_for(DISPATCH_TIME);
        return !flooding;
    });
    flood.join();
    letStrayDatagramsArrive({&alpha});

    std::vector<std::string> readFromCharlie;
    std::vector<int> readFromBravo;
    for (const std::string& payload : payloadsOf(alpha)) {
        if (payload.starts_with("C"))
            readFromCharlie.push_back(payload);
        else
            readFromBravo.push_back(std::stoi(payload.substr(1)));
    }
    EXPECT_EQ(readFromCharlie, fromCharlie);
    EXPECT_TRUE(std::is_sorted(readFromBravo.begin(), readFromBravo.end()));
    EXPECT_TRUE(std::adjacent_find(readFromBravo.begin(), readFromBravo.end()) ==
                readFromBravo.end());
    // The flood outran the program: otherwise nothing above was put to the test.
    EXPECT_LT(readFromBravo.size(), std::size_t{FLOOD_MS * BRAVO_PER_MS * 2});
}

enum class Withheld { Threads, EventFds };

struct ResourceLimit {
    const char* name;
    Withheld withheld;
};

class NetworkEndpointUnderALimit : public testing::TestWithParam<ResourceLimit> { };

// The limit stays in a child process: root is bound by no process limit, so for threads the
// child gives up root, and with it the way back to the test's namespaces.
bool withhold(Withheld withheld, std::string* why)
{
    if (withheld == Withheld::Threads) {
        constexpr uid_t NOBODY = 65534;
        rlimit one = {1, 1};
        if (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
            setresuid(NOBODY, NOBODY, NOBODY) != 0 || setrlimit(RLIMIT_NPROC, &one) != 0) {
            *why = std::string("cannot give up root: ") + std::strerror(errno);
            return false;
        }
        try {
            std::thread([] {}).join();
            *why = "a thread could still be made";
            return false;
        } catch (const std::system_error&) {
            return true;
        }
    }
    // The bind makes three sockets (unicast, limited and subnet broadcast) and then the reading
    // side's readiness set and stop signal. Every free descriptor below the highest open one is
    // filled, so that the next ones are taken in order, and the limit leaves room for exactly
    // the sockets.
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(entry.path().filename().string()));
    int filler = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int fd = 0; fd < highest; ++fd) {
        if (fcntl(fd, F_GETFD) == -1)
            dup2(filler, fd);
    }
    rlimit room;
    getrlimit(RLIMIT_NOFILE, &room);
    room.rlim_cur = static_cast<rlim_t>(std::max(highest, filler) + 1 + 3);
    if (setrlimit(RLIMIT_NOFILE, &room) != 0) {
        *why = std::string("cannot limit descriptors: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// ALPHA, in the child: binds as start-up does with the resource withheld, and reads what BRAVO
// sends. Each finding goes to report as a line; the exit code is 0 once everything was tried.
int bindAndReadUnderALimit(TestNetwork& net, Withheld withheld, int report, int go)
{
    auto tell = [report](const std::string& line) {
        std::string text = line + "\n";
        return write(report, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };
    net.enter(1);
    auto alpha = std::make_unique<HostEndpoint>(net, 1, true);
    std::string why;
    if (!withhold(withheld, &why))
        return tell("not withheld: " + why) ? 2 : 3;
    int bound;
    std::vector<ShownMessageBox> boxes;
    {
        MessageBoxWatch watch;
        bound = alpha->network().bindToInterface(0);
        boxes = watch.shown();
    }
    // The descriptor limit is for the bind alone: the notifications then ask Qt for its own.
    if (withheld == Withheld::EventFds) {
        rlimit plenty;
        getrlimit(RLIMIT_NOFILE, &plenty);
        plenty.rlim_cur = plenty.rlim_max;
        setrlimit(RLIMIT_NOFILE, &plenty);
    }
    alpha->network().enableReadNotifications(alpha->window());
    tell("bound " + std::to_string(bound) + ", boxes " + std::to_string(boxes.size()));
    char sent;
    if (read(go, &sent, 1) != 1)
        return 3;
    receiveAtLeast({{alpha.get(), 2}});
    for (const std::string& payload : payloadsOf(*alpha))
        tell("read " + payload);
    // Closing the socket ends its reading side, whatever of it could be made.
    alpha.reset();
    tell("closed");
    return 0;
}

std::string readAll(int fd)
{
    std::string text;
    char chunk[256];
    for (ssize_t got; (got = read(fd, chunk, sizeof(chunk))) > 0;)
        text.append(chunk, static_cast<std::size_t>(got));
    return text;
}

// Without the reading thread or its stop signal the endpoint binds all the same, says nothing,
// reads on the GUI thread, and closes: the program neither aborts nor hangs.
TEST_P(NetworkEndpointUnderALimit, BindsReadsAndClosesWithoutTheReadingThread)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    int report[2], go[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(go), 0);
    // Forked before anything here makes a thread, so that the child starts as the program does.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        close(go[1]);
        _exit(bindAndReadUnderALimit(net, GetParam().withheld, report[1], go[0]));
    }
    close(report[1]);
    close(go[0]);
    FILE* findings = fdopen(report[0], "r");
    char line[256] = {};
    bool toldBind = fgets(line, sizeof(line), findings) != nullptr;
    std::string bindFinding = line;
    if (!toldBind || bindFinding.rfind("bound", 0) != 0) {
        close(go[1]);
        exitStatusWithin(child, std::chrono::seconds(10));
        if (bindFinding.rfind("not withheld", 0) == 0)
            GTEST_SKIP() << bindFinding;
        FAIL() << "the child told nothing of its bind: " << bindFinding;
    }
    EXPECT_EQ(bindFinding, "bound 1, boxes 0\n");

    HostEndpoint bravo(net, 2);
    ASSERT_EQ(bravo.bind(0), 1);
    send(bravo, ALPHA_1, DG_CHAT, "to alpha");
    broadcast(bravo, "to everyone");
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);

    EXPECT_EQ(exitStatusWithin(child, std::chrono::seconds(20)), 0) << "the child aborted or hung";
    EXPECT_EQ(readAll(fileno(findings)), "read to alpha\nread to everyone\nclosed\n");
    fclose(findings);
}

INSTANTIATE_TEST_SUITE_P(Withheld, NetworkEndpointUnderALimit,
                         testing::Values(ResourceLimit{"Threads", Withheld::Threads},
                                         ResourceLimit{"EventFds", Withheld::EventFds}),
                         [](const auto& limit) { return std::string(limit.param.name); });
