#include "platform/winsock/datagram_sources.h"

#include "platform/winsock/datagram_read_ahead.h"
#include "platform/winsock/local_addresses.h"

namespace {

// A replaced link (an adapter plugged in again, a device the desktop made anew) brings the bound
// address back on an interface of a new index. Where broadcasts arrive on an index other than
// the bound one, the address is looked up again, at most this often, so that a flood on another
// network costs no lookup per datagram.
constexpr auto INTERFACE_LOOKUP_INTERVAL = std::chrono::seconds(1);

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

} // namespace

DatagramSources::DatagramSources(int unicastSocket, const std::vector<int>& broadcastSockets,
                                 std::uint32_t localAddress, unsigned boundInterface)
    : boundAddress(localAddress), interfaceIndex(boundInterface)
{
    fds.push_back(unicastSocket);
    fds.insert(fds.end(), broadcastSockets.begin(), broadcastSockets.end());
    for (int fd : fds)
        sources.push_back({std::make_unique<DatagramReadAhead>(fd), fd != unicastSocket});
}

DatagramSources::~DatagramSources() = default;

// Reads merge the sockets by arrival, so a socket whose held datagrams are used up is looked at
// again before another one's are handed on, unless its last look emptied it and came after the
// looks that took what the others hold: what reached it since arrived after all of that. Under a
// flood on one socket the others are thus looked at once a batch, not once a datagram.
DatagramReadAhead* DatagramSources::earliest()
{
    for (Source& source : sources) {
        if (needsLook(source))
            look(source);
    }
    DatagramReadAhead* first = nullptr;
    for (Source& source : sources) {
        DatagramReadAhead& held = *source.held;
        // Everything its look took was for another interface, and more waits: what the others
        // hold may have arrived after that, so it is not known yet which came first.
        if (held.empty() && !held.drained())
            return nullptr;
        if (!held.empty() && (first == nullptr || earlier(held.arrival(), first->arrival())))
            first = &held;
    }
    return first;
}

bool DatagramSources::needsLook(const Source& source) const
{
    const DatagramReadAhead& batch = *source.held;
    if (!batch.empty())
        return false;
    if (!batch.drained())
        return true;
    for (const Source& other : sources) {
        if (!other.held->empty() && other.held->lastLook() > batch.lastLook())
            return true;
    }
    for (const Source& other : sources) {
        if (!other.held->empty())
            return false;
    }
    return true;
}

// A broadcast that arrived on another interface belongs to another network: it is dropped here.
void DatagramSources::look(Source& source)
{
    source.held->fill(++looks);
    if (!source.held->drained())
        behind = true;
    if (source.broadcasts)
        source.held->keepOnly(
            [this](unsigned arrivedOn) { return arrivedOnOwnInterface(arrivedOn); });
}

bool DatagramSources::fellBehind()
{
    bool was = behind;
    behind = false;
    return was;
}

bool DatagramSources::holding() const
{
    for (const Source& source : sources) {
        if (!source.held->empty())
            return true;
    }
    return false;
}

bool DatagramSources::holdsAllWaiting() const
{
    for (const Source& source : sources) {
        if (!source.held->drained())
            return false;
    }
    return true;
}

bool DatagramSources::arrivedOnOwnInterface(unsigned arrivedOn)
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
