// What the endpoint learns when it is constructed, and how it fails when the socket layer or a
// socket cannot be had.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/host_endpoint.h"
#include "support/udp_refusal.h"

namespace {

std::vector<std::string> lookedUpAddresses(const char* name)
{
    std::vector<std::string> addresses;
    hostent* host = gethostbyname(name);
    for (char** entry = host ? host->h_addr_list : nullptr; entry && *entry; ++entry) {
        in_addr address;
        std::memcpy(&address.s_addr, *entry, sizeof(address.s_addr));
        addresses.push_back(inet_ntoa(address));
    }
    return addresses;
}

std::vector<std::string> listedAddresses(const Network& network)
{
    return std::vector<std::string>(network.addresses, network.addresses + network.addressCount);
}

class LocalAddressList : public testing::TestWithParam<int> { };

} // namespace

// The host gets that many addresses in all; the endpoint keeps the first 16 in lookup order.
TEST_P(LocalAddressList, KeepsAtMostSixteenInLookupOrder)
{
    const int addressesOnHost = GetParam();
    TestNetwork net({{"ALPHA"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    std::string addMore = "for i in $(seq 2 " + std::to_string(addressesOnHost) +
        "); do ip addr add 198.18.0.$((100 + i))/24 dev eth0 || exit 1; done";
    ASSERT_EQ(net.run(1, {"/bin/sh", "-c", addMore}), 0);

    HostEndpoint alpha(net, 1);
    net.enter(1);
    std::vector<std::string> lookup = lookedUpAddresses("ALPHA");
    net.leave();

    ASSERT_EQ(lookup.size(), static_cast<std::size_t>(addressesOnHost));
    lookup.resize(MAX_LOCAL_ADDRESSES);
    EXPECT_EQ(listedAddresses(alpha.network()), lookup);
    EXPECT_STREQ(alpha.network().localName(), "ALPHA");
    MessageBoxWatch watch;
    EXPECT_EQ(alpha.bind(MAX_LOCAL_ADDRESSES - 1), 1);
    EXPECT_EQ(alpha.bind(MAX_LOCAL_ADDRESSES), 0);
    EXPECT_TRUE(watch.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, LocalAddressList, testing::Values(16, 17));

TEST(NetworkStart, ASocketLayerThatCannotStartIsShownAndLeavesEverythingEmpty)
{
    ASSERT_TRUE(refuseIPv4UdpSockets()) << "no socket filter for this architecture";
    MessageBoxWatch watch;
    Network refused;
    ASSERT_TRUE(shownOneInitializationError(watch.shown(), "WSAStartup failed!"));

    EXPECT_NE(refused.startFailed(), 0);
    EXPECT_STREQ(refused.localName(), "");
    EXPECT_EQ(refused.addressCount, 0);
    EXPECT_EQ(refused.bindToInterface(0), 0);
    EXPECT_EQ(watch.shown().size(), 1u);
}

TEST(NetworkStart, ASocketThatCannotBeMadeIsShownAndLeavesNoSocket)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    HostEndpoint alpha(net, 1), bravo(net, 2);
    ASSERT_EQ(alpha.bind(0), 1);
    ASSERT_EQ(bravo.bind(0), 1);
    ASSERT_TRUE(refuseIPv4UdpSockets()) << "no socket filter for this architecture";

    {
        MessageBoxWatch watch;
        EXPECT_EQ(alpha.bind(0), 0);
        ASSERT_TRUE(shownOneInitializationError(watch.shown(), "Socket creation failed!"));
    }
    bravo.network().sendTo(DG_CHAT, addressOf(TestNetwork::address(1)), 2, "hi");
    letStrayDatagramsArrive({&alpha});
    EXPECT_TRUE(alpha.received.empty());
    readOne(alpha);
    EXPECT_EQ(alpha.received.back().length, SOCKET_ERROR);
}
