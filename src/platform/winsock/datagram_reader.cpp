#include "platform/winsock/datagram_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/winsock/datagram_read_ahead.h"
#include "platform/winsock/local_addresses.h"

namespace {

// What the datagrams kept for the program may take up: some tens of milliseconds of a flood,
// enough to bridge the GUI thread's longest pauses. Beyond it datagrams wait in the kernel
// again, and are dropped there as they are on Windows when a program does not read.
constexpr std::size_t HELD_BYTES = std::size_t{512} << 10;
constexpr std::size_t LONGEST_DATAGRAM = 65507;

// A replaced link (an adapter plugged in again, a device the desktop made anew) brings the bound
// address back on an interface of a new index. Where broadcasts arrive on an index other than
// the bound one, the address is looked up again, at most this often, so that a flood on another
// network costs no lookup per datagram.
constexpr auto INTERFACE_LOOKUP_INTERVAL = std::chrono::seconds(1);

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Counted with what keeping a datagram costs besides its bytes.
std::size_t costOf(std::size_t length)
{
    return length + 64;
}

} // namespace

DatagramReader::DatagramReader(int unicast, int broadcast, std::uint32_t localAddress,
                               unsigned boundInterface)
    : unicastSocket(unicast), broadcastSocket(broadcast),
      unicastHeld(std::make_unique<DatagramReadAhead>(unicast)),
      broadcastHeld(broadcast >= 0 ? std::make_unique<DatagramReadAhead>(broadcast) : nullptr),
      boundAddress(localAddress), interfaceIndex(boundInterface),
      stopSignal(eventfd(0, EFD_CLOEXEC)), reader(&DatagramReader::run, this)
{
}

DatagramReader::~DatagramReader()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    roomMade.notify_all();
    std::uint64_t one = 1;
    // An eventfd takes the write unless its count would overflow, which one stop cannot do.
    ssize_t written = write(stopSignal, &one, sizeof(one));
    static_cast<void>(written);
    reader.join();
    close(stopSignal);
}

void DatagramReader::run()
{
    pollfd watched[] = {
        {unicastSocket, POLLIN, 0}, {broadcastSocket, POLLIN, 0}, {stopSignal, POLLIN, 0}};
    while (awaitRoom()) {
        bool holding = !unicastHeld->empty() || (broadcastHeld && !broadcastHeld->empty());
        if (!holding && poll(watched, sizeof(watched) / sizeof(watched[0]), -1) < 0 &&
            errno != EINTR)
            return;
        if (watched[2].revents != 0)
            return;
        takeArrivals();
    }
}

// Waits until even the longest datagram would fit among those kept; false once stopping.
bool DatagramReader::awaitRoom()
{
    std::unique_lock lock(mutex);
    roomMade.wait(
        lock, [this] { return stopping || waitingBytes + costOf(LONGEST_DATAGRAM) <= HELD_BYTES; });
    return !stopping;
}

void DatagramReader::takeArrivals()
{
    for (DatagramReadAhead* source = earliestHeld(); source; source = earliestHeld()) {
        std::size_t cost = costOf(static_cast<std::size_t>(source->length()));
        {
            std::lock_guard lock(mutex);
            if (waitingBytes + cost > HELD_BYTES)
                break;
        }
        keep(*source);
    }
}

void DatagramReader::keep(DatagramReadAhead& source)
{
    Datagram datagram{std::string(static_cast<std::size_t>(source.length()), '\0'), 0, 0};
    source.take(datagram.bytes.data(), static_cast<int>(datagram.bytes.size()), &datagram.address,
                &datagram.port);
    std::lock_guard lock(mutex);
    waitingBytes += costOf(datagram.bytes.size());
    waiting.push_back(std::move(datagram));
    arrived.notify_one();
    announceIfWaiting();
}

// Under mutex.
void DatagramReader::announceIfWaiting()
{
    if (notificationPending || waiting.empty() || !notifyWaiting)
        return;
    notificationPending = true;
    notifyWaiting();
}

int DatagramReader::receive(char* buffer, int size, std::uint32_t* fromAddress,
                            std::uint16_t* fromPort, bool wait)
{
    std::unique_lock lock(mutex);
    if (wait)
        arrived.wait(lock, [this] { return !waiting.empty(); });
    if (waiting.empty()) {
        errno = EWOULDBLOCK;
        return -1;
    }
    Datagram datagram = std::move(waiting.front());
    waiting.pop_front();
    waitingBytes -= costOf(datagram.bytes.size());
    roomMade.notify_one();
    notificationPending = false;
    announceIfWaiting();
    lock.unlock();

    *fromAddress = datagram.address;
    *fromPort = datagram.port;
    int length = static_cast<int>(datagram.bytes.size());
    int copied = length < size ? length : size;
    if (copied > 0)
        std::memcpy(buffer, datagram.bytes.data(), static_cast<std::size_t>(copied));
    if (length > size) {
        errno = EMSGSIZE;
        return -1;
    }
    return length;
}

void DatagramReader::notifyReads(std::function<void()> notify)
{
    std::lock_guard lock(mutex);
    notifyWaiting = std::move(notify);
    notificationPending = false;
    announceIfWaiting();
}

// The held datagram that arrived first on either socket, or null when none waits.
DatagramReadAhead* DatagramReader::earliestHeld()
{
    lookAgainWhereNeeded();
    DatagramReadAhead* unicast = unicastHeld.get();
    DatagramReadAhead* broadcast = broadcastHeld.get();
    if (broadcast == nullptr || broadcast->empty())
        return unicast->empty() ? nullptr : unicast;
    if (unicast->empty() || earlier(broadcast->arrival(), unicast->arrival()))
        return broadcast;
    return unicast;
}

// Reads merge the two sockets by arrival, so a socket whose held datagrams are used up is looked
// at again before the other one's are handed on, unless its last look emptied it and came after
// the look that took what the other holds: what reached it since arrived after all of that.
// Under a flood on one socket the other is thus looked at once a batch, not once a datagram.
void DatagramReader::lookAgainWhereNeeded()
{
    DatagramReadAhead* broadcast = broadcastHeld.get();
    if (needsLook(*unicastHeld, broadcast))
        unicastHeld->fill(++looks);
    if (broadcast != nullptr && needsLook(*broadcast, unicastHeld.get()))
        fillBroadcasts();
}

bool DatagramReader::needsLook(const DatagramReadAhead& batch, const DatagramReadAhead* other) const
{
    if (!batch.empty())
        return false;
    if (!batch.drained() || other == nullptr || other->empty())
        return true;
    return other->lastLook() > batch.lastLook();
}

// A broadcast that arrived on another interface belongs to another network: it is dropped here.
void DatagramReader::fillBroadcasts()
{
    do {
        broadcastHeld->fill(++looks);
        broadcastHeld->keepOnly(
            [this](unsigned arrivedOn) { return arrivedOnOwnInterface(arrivedOn); });
    } while (broadcastHeld->empty() && !broadcastHeld->drained());
}

bool DatagramReader::arrivedOnOwnInterface(unsigned arrivedOn)
{
    if (arrivedOn == interfaceIndex)
        return true;
    auto now = std::chrono::steady_clock::now();
    if (now - lastInterfaceLookup < INTERFACE_LOOKUP_INTERVAL)
        return false;
    lastInterfaceLookup = now;
    // Gone for now (the link is being replaced): the index stays until the address is back.
    if (unsigned current = interfaceIndexOf(boundAddress); current != 0)
        interfaceIndex = current;
    return arrivedOn == interfaceIndex;
}
