// Datagrams from a test peer to the running program, each followed until the program has
// read it.
#pragma once

#include <string>

#include "support/test_peer.h"

// Sends the datagram to the program's address, then a marker of a type that nothing acts
// on, and waits until the program has read the marker: datagrams are read in the order
// they came, so the one before has been dispatched by then.
void deliverToProgram(const TestPeer& peer, const std::string& address,
                      const std::string& datagram);
