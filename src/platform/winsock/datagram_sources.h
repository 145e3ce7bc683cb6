// The sockets of a bound endpoint read as one: their datagrams taken ahead in batches and handed
// on merged by arrival, the broadcasts kept only where they came in on the bound interface.
// Internal to the socket stand-in: addresses are in network byte order. One thread at a time
// uses it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class DatagramReadAhead;

class DatagramSources {
public:
    // The first socket takes what is sent to the bound address; the broadcast sockets (none for
    // an endpoint bound to no unicast address) keep only what came in on the interface that
    // holds localAddress.
    DatagramSources(int unicastSocket, const std::vector<int>& broadcastSockets,
                    std::uint32_t localAddress, unsigned interfaceIndex);
    DatagramSources(const DatagramSources&) = delete;
    DatagramSources& operator=(const DatagramSources&) = delete;
    ~DatagramSources();

    // The source whose first held datagram arrived first, looking at the sockets where that is
    // needed to tell; null when none is held. Looks never wait, and each socket is looked at
    // once at most, so a flood of broadcasts for another interface cannot keep the caller here.
    DatagramReadAhead* earliest();
    // Whether a look found more waiting than one batch takes, since the last call of this: the
    // reads are behind the network.
    bool fellBehind();
    bool holding() const;
    // Whether the last look at every socket emptied it: nothing waits there that came before
    // what is held.
    bool holdsAllWaiting() const;

    const std::vector<int>& sockets() const { return fds; }
    // What to wait on for a datagram at any of the sockets: one descriptor where the kernel can
    // watch them as a set, else the sockets themselves.
    std::vector<int> readinessDescriptors() const;
    // Asks the kernel which of the sockets have something waiting, so that the next look
    // leaves alone those that have not: a wake for one datagram then costs one read. Broadcast
    // sockets left out of the set count as having something waiting, so that they are looked at.
    void noteReadiness();
    // Leaves the broadcast sockets out of what readinessDescriptors reports on, or puts them back.
    // False where that cannot be done: there is no set, or a socket could not be put back (the
    // kernel short of memory), and is then still out.
    bool watchBroadcasts(bool on);
    // Looks at the broadcast sockets that hold nothing, without waiting: whether they hold
    // something now or the look took something there (for another interface, then).
    bool lookAtBroadcasts();
    bool carriesBroadcasts(const DatagramReadAhead& source) const;

private:
    struct Source {
        std::unique_ptr<DatagramReadAhead> held;
        bool broadcasts;
    };

    bool needsLook(const Source& source) const;
    DatagramReadAhead* earliestHeld() const;
    bool look(Source& source);
    bool arrivedOnOwnInterface(unsigned arrivedOn);

    std::vector<int> fds;
    std::vector<Source> sources;
    // An epoll set of the sockets, or -1 where none could be had.
    int readiness = -1;
    bool behind = false;
    bool broadcastsWatched = true;
    std::uint32_t boundAddress;
    unsigned interfaceIndex;
    std::chrono::steady_clock::time_point lastInterfaceLookup{};
};
