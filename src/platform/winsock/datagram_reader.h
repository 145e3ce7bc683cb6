// The reading side of a bound endpoint. Internal to the socket stand-in: addresses and ports are
// in network byte order, and a failure gives -1 with errno set.
//
// While the program keeps up with the network, the GUI thread waits on the sockets itself, in
// Qt's event loop, and reads them as the program reads: a datagram costs one wake. A socket's
// kernel buffer holds only milliseconds of a flood, though, and each time the GUI thread paints
// or waits for the display for longer than that, datagrams would be lost. So once a look finds
// more waiting than one batch takes, a thread of its own takes the sockets over and keeps what
// arrives until the program reads it, up to a bound; when the network has left it nothing to
// catch up with for a while, it hands the sockets back. Where that thread cannot be had (a
// process or thread limit), the GUI thread reads alone.
//
// Presences come to the broadcast sockets, one from every host every three seconds: on a large
// LAN, one wake each would be most of what the program costs. So while the GUI thread holds the
// sockets and broadcasts come often enough, once it has read one it leaves the broadcast sockets
// unwatched for a short hold and then looks at them without waiting, reading what came
// meanwhile in one wake; a look that finds nothing ends the holds, so that a quiet LAN costs no
// timer. The socket for what is
// sent to this host stays watched throughout, and a wake for it looks at every socket, so that
// the datagrams are still handed over in the order they arrived.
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
#include <unordered_map>
#include <vector>

class DatagramSources;
class QObject;
class QSocketNotifier;
class QTimer;

class DatagramReader {
public:
    // The first socket takes what is sent to localAddress, the broadcast sockets keep only what
    // came in on the interface that holds it. Made on the GUI thread, which alone calls in.
    DatagramReader(int unicastSocket, const std::vector<int>& broadcastSockets,
                   std::uint32_t localAddress, unsigned interfaceIndex);
    DatagramReader(const DatagramReader&) = delete;
    DatagramReader& operator=(const DatagramReader&) = delete;
    ~DatagramReader();

    // Hands over the datagram that arrived first, as a read of a socket would: its length, or
    // -1 with EMSGSIZE when it is longer than size. With wait (only before notifyReads), waits
    // until one has arrived; otherwise gives EWOULDBLOCK when none has.
    int receive(char* buffer, int size, std::uint32_t* fromAddress, std::uint16_t* fromPort,
                bool wait);

    // notify is called, on the GUI thread or the reading thread, when a datagram is waiting and
    // no call is outstanding, and again after each read while more wait.
    void notifyReads(std::function<void()> notify);

private:
    struct Datagram {
        std::string bytes;
        std::uint32_t address;
        std::uint16_t port;
    };

    // On the GUI thread, while it holds the sockets.
    int takeDirect(char* buffer, int size, std::uint32_t* fromAddress, std::uint16_t* fromPort,
                   bool wait);
    void noteBroadcastRead();
    void holdBroadcasts();
    void endBroadcastHold();
    void announceDirect();
    void onReadable();
    void watchSockets(bool on);
    void handOver();
    void resumeDirect();

    // On the reading thread.
    void run();
    void readWhileBehind();
    bool awaitRoom();
    void learnPace(std::size_t count, std::chrono::steady_clock::duration time);
    void takeArrivals(bool full = false);
    void keep();
    bool programBehind();
    void handBack();

    // Under mutex.
    void announceIfKept();
    bool roomToRefill() const;
    enum class Fate { Keep, Wait, Drop };
    Fate fateOf(std::size_t cost, std::uint32_t sender, bool sentHere, bool full) const;

    // Used by whichever side holds the sockets: the GUI thread, or the reading thread while
    // readingThreadHolds.
    std::unique_ptr<DatagramSources> sources;

    // The GUI thread's own.
    std::unique_ptr<QObject> guiSide;
    std::vector<std::unique_ptr<QSocketNotifier>> watches;
    // Runs while the broadcast sockets are left unwatched; at its end they are looked at.
    std::unique_ptr<QTimer> broadcastHold;
    // The broadcasts read since the period began that tells whether they come often enough for
    // holds.
    std::chrono::steady_clock::time_point broadcastPeriodStart{};
    int broadcastsInPeriod = 0;

    // Shared, under mutex.
    std::mutex mutex;
    std::condition_variable handedOver;
    std::condition_variable roomMade;
    std::deque<Datagram> kept;
    std::size_t keptBytes = 0;
    // How many of the kept datagrams each sender sent.
    std::unordered_map<std::uint32_t, std::size_t> keptFrom;
    // How many the reading thread keeps before it waits for the program, from the program's pace.
    std::size_t keptLimit;
    // Kept datagrams the program has taken, ever.
    std::size_t taken = 0;
    bool roomWanted = false;
    bool readingThreadHolds = false;
    bool stopping = false;
    bool notificationPending = false;
    std::function<void()> notifyWaiting;

    int stopSignal = -1;
    std::thread reader;
};
