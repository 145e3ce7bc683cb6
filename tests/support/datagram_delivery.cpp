#include "support/datagram_delivery.h"

#include <gtest/gtest.h>

#include <cstring>

#include "net/datagram_dispatch.h"
#include "support/program_in_process.h"

void deliverToProgram(const TestPeer& peer, const std::string& address, const std::string& datagram)
{
    static int markerCount = 0;
    std::string marker = ::datagram(0xFE, "marker", std::to_string(++markerCount));
    peer.sendTo(address, datagram);
    peer.sendTo(address, marker);
    bool markerRead = inprocess::waitUntil([&] {
        return receivedLength == static_cast<std::int32_t>(marker.size()) &&
            std::memcmp(receiveBuffer, marker.data(), marker.size()) == 0;
    });
    EXPECT_TRUE(markerRead) << "the program did not read the datagram";
}
