#include "platform/winsock/datagram_sources.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/winsock/datagram_read_ahead.h"
#include "platform/winsock/local_addresses.h"

namespace {

// A replaced link (an adapter plugged in again, a device the desktop made anew) brings the bound
// address back on an interface of a new index. Where broadcasts arrive on an index other than
// the bound one, the address is looked up again, at most this often, so that a flood on another
// network costs no lookup per datagram.
constexpr auto INTERFACE_LOOKUP_INTERVAL = std::chrono::seconds(1);

// An endpoint has one socket for what is sent to it and at most two for broadcasts; one
// readiness check reports on all of them.
constexpr std::size_t MOST_WATCHED = 4;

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
    // Without the set (no descriptor left) each socket is watched and looked at on its own.
    if (fds.size() <= MOST_WATCHED)
        readiness = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t index = 0; readiness >= 0 && index < fds.size(); ++index) {
        epoll_event wanted{};
        wanted.events = EPOLLIN;
        wanted.data.u64 = index;
        if (epoll_ctl(readiness, EPOLL_CTL_ADD, fds[index], &wanted) != 0) {
            close(readiness);
            readiness = -1;
        }
    }
}

DatagramSources::~DatagramSources()
{
    if (readiness >= 0)
        close(readiness);
}

std::vector<int> DatagramSources::readinessDescriptors() const
{
    return readiness >= 0 ? std::vector<int>{readiness} : fds;
}

void DatagramSources::noteReadiness()
{
    if (readiness < 0)
        return;
    timespec checkBegan;
    clock_gettime(CLOCK_REALTIME, &checkBegan);
    std::array<epoll_event, MOST_WATCHED> ready;
    int count = epoll_wait(readiness, ready.data(), static_cast<int>(ready.size()), 0);
    if (count < 0)
        return;
    for (Source& source : sources)
        source.held->noteReadiness(source.broadcasts && !broadcastsWatched, checkBegan);
    for (int index = 0; index < count; ++index)
        sources[ready[index].data.u64].held->noteReadiness(true, checkBegan);
}

bool DatagramSources::watchBroadcasts(bool on)
{
    if (readiness < 0)
        return false;
    bool all = true;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        if (!sources[index].broadcasts)
            continue;
        epoll_event wanted{};
        wanted.events = EPOLLIN;
        wanted.data.u64 = index;
        // Each call puts in or takes out what it can: one already in, or already out, is where
        // it is meant to be.
        if (on && epoll_ctl(readiness, EPOLL_CTL_ADD, fds[index], &wanted) != 0 && errno != EEXIST)
            all = false;
        if (!on)
            epoll_ctl(readiness, EPOLL_CTL_DEL, fds[index], &wanted);
    }
    broadcastsWatched = on && all;
    return on == broadcastsWatched;
}

bool DatagramSources::lookAtBroadcasts()
{
    bool found = false;
    for (Source& source : sources) {
        if (!source.broadcasts)
            continue;
        if (source.held->empty())
            found = look(source) || found;
        found = found || !source.held->empty();
    }
    return found;
}

bool DatagramSources::carriesBroadcasts(const DatagramReadAhead& source) const
{
    for (const Source& candidate : sources) {
        if (candidate.held.get() == &source)
            return candidate.broadcasts;
    }
    return false;
}

// Reads merge the sockets by arrival, so a socket whose held datagrams are used up is looked at
// again before another one's are handed on, unless it was found empty after the first held
// datagram arrived: what reached it since came later. The sockets known to have something
// waiting are looked at first, so that what they hold may spare the others their look. Under a
// flood on one socket the others are thus looked at once a batch, not once a datagram.
DatagramReadAhead* DatagramSources::earliest()
{
    unsigned looked = 0;
    auto lookOnce = [&](std::size_t index) {
        if ((looked & (1u << index)) == 0)
            look(sources[index]);
        looked |= 1u << index;
    };
    for (std::size_t index = 0; index < sources.size(); ++index) {
        if (sources[index].held->empty() && !sources[index].held->drained())
            lookOnce(index);
    }
    for (std::size_t index = 0; index < sources.size(); ++index) {
        if (needsLook(sources[index]))
            lookOnce(index);
    }
    // Everything a look took was for another interface, and more waits: what the others hold
    // may have arrived after that, so it is not known yet which came first.
    for (const Source& source : sources) {
        if (source.held->empty() && !source.held->drained())
            return nullptr;
    }
    return earliestHeld();
}

bool DatagramSources::needsLook(const Source& source) const
{
    const DatagramReadAhead& batch = *source.held;
    if (!batch.empty())
        return false;
    if (!batch.drained())
        return true;
    const DatagramReadAhead* first = earliestHeld();
    if (first == nullptr || !earlier(first->arrival(), batch.emptySince()))
        return true;
    // A moment still to come is one from before the clock was set back: every arrival stamped
    // since would seem earlier, and the socket would wait behind the others for as long as the
    // clock is behind. One look brings its moment onto the clock's new reckoning.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return earlier(now, batch.emptySince());
}

DatagramReadAhead* DatagramSources::earliestHeld() const
{
    DatagramReadAhead* first = nullptr;
    for (const Source& source : sources) {
        DatagramReadAhead& held = *source.held;
        if (!held.empty() && (first == nullptr || earlier(held.arrival(), first->arrival())))
            first = &held;
    }
    return first;
}

// A broadcast that arrived on another interface belongs to another network: it is dropped here.
// Gives whether the look took anything, dropped or not.
bool DatagramSources::look(Source& source)
{
    source.held->fill();
    if (!source.held->drained())
        behind = true;
    bool took = !source.held->empty();
    if (source.broadcasts)
        source.held->keepOnly(
            [this](unsigned arrivedOn) { return arrivedOnOwnInterface(arrivedOn); });
    return took;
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
