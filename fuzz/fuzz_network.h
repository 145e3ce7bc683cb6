// The datagram target's own network: new network and host-name namespaces for the process,
// with one interface (a veth pair's end) that holds the program's address and its peers' addresses,
// and the peers' sockets. Nothing sent here leaves those namespaces. The socket headers stay in the
// implementation: the program's endpoint declares the socket layer under the same names.
#pragma once

#include <cstddef>
#include <string>

namespace fuzznet {

constexpr int PEER_COUNT = 4;

// Moves the process into the network under the host name; empty on success, else why not.
std::string makeNetwork(const char* hostName);

// Sends a datagram from a peer to the program's port; false when the kernel refused it.
bool sendFromPeer(int peer, const void* data, std::size_t size);

// Throws away what the program sent to the peers, so that their queues never fill.
void drainPeers();

} // namespace fuzznet
