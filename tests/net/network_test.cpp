// The network endpoint on real sockets, between hosts of a test network.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "net/host_endpoint.h"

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
