// Records the program's datagrams (UDP port 6666) as they cross one bridge of a test network,
// from the network's switch, where nothing else runs: what goes over the wire between the
// hosts, seen from outside them. It only listens; it never sends.
#pragma once

#include "support/test_network.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct CapturedDatagram {
    std::chrono::steady_clock::time_point when;
    std::string source; // dotted-decimal IPv4 addresses
    std::string destination;
    std::string bytes; // the UDP payload, the whole datagram of the program

    int type() const { return bytes.empty() ? -1 : static_cast<unsigned char>(bytes[0]); }
    // The sender's name: from byte 1 up to the first 0x00.
    std::string sender() const;
    // What follows the sender's name and its 0x00.
    std::string payload() const;
};

class BridgeCapture {
public:
    // Listens on bridge 1 or 2 of the network.
    BridgeCapture(const TestNetwork& network, int bridge);
    ~BridgeCapture();
    BridgeCapture(const BridgeCapture&) = delete;
    BridgeCapture& operator=(const BridgeCapture&) = delete;

    // Empty when it listens; otherwise why not.
    const std::string& failure() const { return failure_; }

    std::vector<CapturedDatagram> datagrams() const;
    // The number recorded so far: a mark for waitFor.
    std::size_t count() const;
    // The first datagram recorded from the mark on that matches, waiting up to timeoutMs for it.
    std::optional<CapturedDatagram>
    waitFor(const std::function<bool(const CapturedDatagram&)>& matches, int timeoutMs,
            std::size_t from = 0) const;

private:
    void listen(int socket);

    mutable std::mutex lock_;
    std::vector<CapturedDatagram> datagrams_;
    std::atomic<bool> stopping_{false};
    std::string failure_;
    std::thread listener_;
};
