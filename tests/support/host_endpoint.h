// The network endpoint of one test host, with a window that takes its read notifications the
// way the hosts window does: one read per notification.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "net/datagram.h"
#include "net/network.h"
#include "platform/user_interface.h"
#include "support/message_box_watch.h"
#include "support/test_network.h"

struct ReceivedDatagram {
    std::string source; // dotted decimal
    int length;         // as Network::receive reports it
    std::string bytes;  // the bytes read, when length is not SOCKET_ERROR

    bool operator==(const ReceivedDatagram&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const ReceivedDatagram& datagram);

// A datagram as it arrives from a host named name at source.
ReceivedDatagram datagramFrom(const std::string& source, DatagramType type, const std::string& name,
                              const std::string& payload = "");

class HostEndpoint {
public:
    // Constructs the endpoint inside the host, so that it learns the host's name and addresses.
    // A thread that has entered the host for good (net.enter) says so with inside: the endpoint
    // then neither enters nor leaves.
    HostEndpoint(TestNetwork& net, int host, bool inside = false);
    HostEndpoint(const HostEndpoint&) = delete;
    HostEndpoint& operator=(const HostEndpoint&) = delete;
    ~HostEndpoint();

    // Binds inside the host and asks for notifications, as choosing an interface does.
    int bind(int addressIndex);
    Network& network() { return *endpoint; }
    HWND window() const { return notifyWindow; }

    std::vector<ReceivedDatagram> received;
    int notifications = 0;

private:
    void enterHost();
    void leaveHost();

    TestNetwork& testNetwork;
    int hostNumber;
    bool staysInside;
    std::unique_ptr<Network> endpoint;
    HWND notifyWindow;
};

// Reads one datagram now, as a socket notification would, and records it.
void readOne(HostEndpoint& endpoint);

// Whether exactly one box was shown, with the endpoint's failure text, title, icon and button.
bool shownOneInitializationError(const std::vector<ShownMessageBox>& boxes, const char* text);

// Takes messages for up to timeoutMs, or until done() holds. Each socket notification counts for
// its endpoint and, when reading, leads to one read.
void pumpMessages(const std::vector<HostEndpoint*>& endpoints, int timeoutMs,
                  const std::function<bool()>& done, bool reading = true);

// Pumps (at most a few seconds) until each endpoint has received at least its count.
void receiveAtLeast(const std::vector<std::pair<HostEndpoint*, std::size_t>>& wanted);

// Pumps for a short while in which nothing is expected, to let anything unexpected arrive.
void letStrayDatagramsArrive(const std::vector<HostEndpoint*>& endpoints, bool reading = true);

// The payloads (bytes after the name terminator) of what an endpoint received, in order.
std::vector<std::string> payloadsOf(const HostEndpoint& endpoint);

std::uint32_t addressOf(const std::string& dotted);
