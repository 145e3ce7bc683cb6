// The test process as one host of a test network, for programs run in the process itself.
#pragma once

#include <memory>
#include <string>

#include "support/test_network.h"
#include "support/test_peer.h"

// Moves the GUI thread, which makes the program's sockets, into the host and constructs the
// program's endpoint again there, so that it learns the host's name and addresses; threads
// started afterwards are in the host too.
void becomeHost(TestNetwork& net, int host);

// Changes the host's addresses as a desktop's network manager would: "addr add ...".
void ipInHost(TestNetwork& net, int host, const std::string& arguments);

// Where no test network is needed: empties the endpoint's address list, so that no socket
// is ever made and nothing can be sent.
void withoutLocalAddresses();

// The usual network of a test: the program in host 1, named OWN_NAME, and a peer in host 2
// whose socket the test holds. The peer's socket is made before the process becomes host 1.
class ProgramAndPeer {
public:
    static constexpr char OWN_NAME[] = "quill-self";
    static constexpr char PEER_NAME[] = "quill-peer";

    // networks: the bridges of both hosts, as TestHost has them; the peer's socket is bound
    // to its address on peerNetwork.
    explicit ProgramAndPeer(const std::string& networks = "1", int peerNetwork = 1);

    TestNetwork net;
    std::unique_ptr<TestPeer> peer;

    static std::string programAddress(int network = 1) { return TestNetwork::address(1, network); }
    static std::string peerAddress(int network = 1) { return TestNetwork::address(2, network); }

    // Adds or removes an address of the program's host, as a desktop's network manager would.
    void changeProgramAddress(const std::string& command);
};
