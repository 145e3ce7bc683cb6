// The reading side of a bound endpoint: a thread of its own takes the datagrams from the kernel
// as they arrive, from both sockets of the pair merged by arrival, and keeps them until the
// program reads them. Internal to the socket stand-in: addresses and ports are in network byte
// order, and a failure gives -1 with errno set.
//
// A socket's kernel buffer holds about a millisecond of a flood; each time the GUI thread paints
// or waits for the display for longer than that, datagrams were lost. Read here, they wait for
// the program instead, up to a bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class DatagramReadAhead;

class DatagramReader {
public:
    // broadcastSocket is -1 for an endpoint bound to no unicast address; otherwise only the
    // broadcasts that came in on the interface that holds localAddress are kept.
    DatagramReader(int unicastSocket, int broadcastSocket, std::uint32_t localAddress,
                   unsigned interfaceIndex);
    DatagramReader(const DatagramReader&) = delete;
    DatagramReader& operator=(const DatagramReader&) = delete;
    ~DatagramReader();

    // Hands over the datagram that arrived first, as a read of a socket would: its length, or
    // -1 with EMSGSIZE when it is longer than size. With wait, waits until one has arrived;
    // otherwise gives EWOULDBLOCK when none has.
    int receive(char* buffer, int size, std::uint32_t* fromAddress, std::uint16_t* fromPort,
                bool wait);

    // notify is called, from any thread, when a datagram is waiting and no call is outstanding,
    // and again after each read while more wait.
    void notifyReads(std::function<void()> notify);

private:
    struct Datagram {
        std::string bytes;
        std::uint32_t address;
        std::uint16_t port;
    };

    void run();
    bool awaitRoom();
    void takeArrivals();
    void keep(DatagramReadAhead& source);
    void announceIfWaiting();
    DatagramReadAhead* earliestHeld();
    void lookAgainWhereNeeded();
    bool needsLook(const DatagramReadAhead& batch, const DatagramReadAhead* other) const;
    void fillBroadcasts();
    bool arrivedOnOwnInterface(unsigned arrivedOn);

    // Only the reading thread touches these.
    int unicastSocket;
    int broadcastSocket;
    std::unique_ptr<DatagramReadAhead> unicastHeld;
    std::unique_ptr<DatagramReadAhead> broadcastHeld;
    unsigned looks = 0;
    std::uint32_t boundAddress;
    unsigned interfaceIndex;
    std::chrono::steady_clock::time_point lastInterfaceLookup{};

    // Shared with the readers of the program, under mutex.
    std::mutex mutex;
    std::condition_variable arrived;
    std::condition_variable roomMade;
    std::deque<Datagram> waiting;
    std::size_t waitingBytes = 0;
    bool stopping = false;
    bool notificationPending = false;
    std::function<void()> notifyWaiting;

    int stopSignal;
    std::thread reader;
};
