// A UDP socket that behaves as a Winsock one where the program relies on it. Internal to the
// socket stand-in: addresses and ports are in network byte order, and a failure gives -1 with
// errno set.
//
// Linux hands no broadcast to a socket bound to a unicast address; Winsock does. Bound to a local
// address A, the endpoint is therefore a pair: one socket bound to A for unicast and for sending,
// and one bound to the limited broadcast address on the same port, which keeps only the broadcasts
// that arrived on A's interface (the own ones, looped back there, included). A read takes the
// datagram that arrived first on either of them.
#pragma once

#include <QPointer>
#include <QSocketNotifier>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class DatagramReadAhead;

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
    // one is waiting and no call is outstanding, and again after each read while more wait.
    void notifyReads(std::function<void()> notify);

private:
    explicit UdpEndpoint(int socket);
    int openBroadcastSocket(std::uint32_t localAddress, std::uint16_t port);
    DatagramReadAhead* earliestHeld();
    void lookAgainWhereNeeded();
    bool needsLook(const DatagramReadAhead& batch, const DatagramReadAhead* other) const;
    void fillBroadcasts();
    bool arrivedOnOwnInterface(unsigned arrivedOn);
    void awaitDatagram();
    void watch();
    void setWatching(bool on);
    void announceIfWaiting();

    int unicastSocket;
    int broadcastSocket = -1;
    std::unique_ptr<DatagramReadAhead> unicastHeld;
    std::unique_ptr<DatagramReadAhead> broadcastHeld;
    unsigned looks = 0;
    std::uint32_t boundAddress = 0;
    unsigned interfaceIndex = 0;
    std::chrono::steady_clock::time_point lastInterfaceLookup{};
    bool bound = false;
    bool reuseAddress = false;
    bool readsWait = true;
    bool notificationPending = false;
    bool watching = false;
    std::function<void()> notifyWaiting;
    QPointer<QSocketNotifier> unicastNotifier;
    QPointer<QSocketNotifier> broadcastNotifier;
};
