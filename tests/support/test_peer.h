// Sockets of the test inside its private network: a peer that sends datagrams to the
// program and receives what the program sends to it, and a capture of what the program
// sends out on its interface.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class TestPeer {
public:
    // A UDP socket bound to the given address and the program's port.
    explicit TestPeer(const std::string& address);
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    void sendTo(const std::string& address, const std::string& datagram) const;
    // The next datagram that reaches the peer within the time, if any.
    std::optional<std::string> receive(std::chrono::milliseconds timeout) const;
    std::string address() const { return boundAddress; }

private:
    int socketHandle = -1;
    std::string boundAddress;
};

// The UDP datagrams to the program's port that leave through one interface.
class OutgoingCapture {
public:
    explicit OutgoingCapture(const std::string& interfaceName);
    ~OutgoingCapture();
    OutgoingCapture(const OutgoingCapture&) = delete;
    OutgoingCapture& operator=(const OutgoingCapture&) = delete;

    // The datagrams' payloads captured until no further one came for the given time.
    std::vector<std::string> drain(std::chrono::milliseconds quiet);

private:
    int socketHandle = -1;
};

// A datagram as the program's peers build it: type, name, 0x00, payload.
std::string datagram(int type, const std::string& name, const std::string& payload = {});
