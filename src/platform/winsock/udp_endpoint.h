// A UDP socket that behaves as a Winsock one where the program relies on it. Internal to the
// socket stand-in: addresses and ports are in network byte order, and a failure gives -1 with
// errno set.
//
// Linux hands no broadcast to a socket bound to a unicast address; Winsock does. Bound to a local
// address A, the endpoint is therefore a group: one socket bound to A for unicast and for
// sending, one bound to the limited broadcast address on the same port and, where A's interface
// has a subnet broadcast address (198.18.0.255 for 198.18.0.1/24), one bound to that, each of
// them keeping only the broadcasts that arrived on A's interface (the own ones, looped back there,
// included). A read takes the datagram that arrived first on any of them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DatagramReader;

class UdpEndpoint {
public:
    static std::unique_ptr<UdpEndpoint> open();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;
    ~UdpEndpoint();

    int setReuseAddress(bool on);
    int setBroadcast(bool on);
    int bind(std::uint32_t address, std::uint16_t port);
    int send(const char* data, int length, std::uint32_t address, std::uint16_t port);

    // Reads one datagram into buffer and gives its length. A datagram longer than size is
    // consumed all the same and gives EMSGSIZE. EINVAL while unbound; EWOULDBLOCK when none waits
    // once reads have been told not to wait.
    int receive(char* buffer, int size, std::uint32_t* fromAddress, std::uint16_t* fromPort);

    // From now on reads never wait, and notify is called once for each waiting datagram: when
    // one is waiting and no call is outstanding, and again after each read while more wait. It
    // may be called from another thread than the one that reads.
    void notifyReads(std::function<void()> notify);

private:
    explicit UdpEndpoint(int socket);
    int openBroadcastSockets(std::uint32_t localAddress, std::uint16_t port);
    int openBroadcastSocket(std::uint32_t broadcastAddress, std::uint16_t port);
    void closeBroadcastSockets();

    int unicastSocket;
    std::vector<int> broadcastSockets;
    unsigned interfaceIndex = 0;
    bool reuseAddress = false;
    bool readsWait = true;
    std::function<void()> notifyWaiting;
    // Made by the bind; reads go through it from then on.
    std::unique_ptr<DatagramReader> reader;
};
