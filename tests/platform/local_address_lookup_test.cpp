// The own-name lookup lists the IPv4 addresses of the interfaces that are up, loopback excluded,
// in the kernel's interface order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sockets.h"
#include "support/test_network.h"

namespace {

// The lookup's answer, as dotted text; "not found" when there is none.
std::vector<std::string> lookUp(TestNetwork& net, const char* name)
{
    net.enter(1);
    hostent* host = gethostbyname(name);
    net.leave();
    if (host == nullptr)
        return {"not found"};
    EXPECT_EQ(host->h_addrtype, AF_INET);
    EXPECT_EQ(host->h_length, 4);
    std::vector<std::string> addresses;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        in_addr address;
        std::memcpy(&address.s_addr, *entry, sizeof(address.s_addr));
        addresses.push_back(inet_ntoa(address));
    }
    return addresses;
}

} // namespace

TEST(LocalAddressLookup, ListsTheInterfacesThatAreUpInTheirOrderWithoutLoopback)
{
    TestNetwork net({TestHost{"DELTA", "12"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    const std::string first = TestNetwork::address(1, 1), second = TestNetwork::address(1, 2);

    EXPECT_EQ(lookUp(net, "DELTA"), (std::vector<std::string>{first, second}));
    EXPECT_EQ(lookUp(net, "delta"), (std::vector<std::string>{first, second}));
    EXPECT_EQ(lookUp(net, "ECHO"), std::vector<std::string>{"not found"});

    ASSERT_EQ(net.run(1, {"/bin/sh", "-c", "ip link set eth0 down"}), 0);
    EXPECT_EQ(lookUp(net, "DELTA"), std::vector<std::string>{second});
}
