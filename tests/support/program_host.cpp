#include "support/program_host.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <vector>

#include "net/network.h"

void becomeHost(TestNetwork& net, int host)
{
    net.enter(host);
    // The endpoint learned the test machine's name and addresses before the test began.
    network.~Network();
    ::new (&network) Network();
}

void ipInHost(TestNetwork& net, int host, const std::string& arguments)
{
    std::vector<std::string> command = {"/usr/sbin/ip"};
    std::istringstream words(arguments);
    for (std::string word; words >> word;)
        command.push_back(word);
    EXPECT_EQ(net.run(host, command), 0) << "ip " << arguments;
}

void withoutLocalAddresses()
{
    network.addressCount = 0;
}

ProgramAndPeer::ProgramAndPeer(const std::string& networks, int peerNetwork)
    : net({{OWN_NAME, networks}, {PEER_NAME, networks}})
{
    if (!net.ready())
        return;
    net.enter(2);
    peer = std::make_unique<TestPeer>(peerAddress(peerNetwork));
    becomeHost(net, 1);
}

void ProgramAndPeer::changeProgramAddress(const std::string& command)
{
    ipInHost(net, 1, command);
}
