// Datagrams taken from one socket ahead of the program's reads, many in one system call, each
// with what the kernel says about it: its arrival stamp, the interface it came in on and its
// sender. Internal to the socket stand-in: addresses and ports are in network byte order.
//
// Under a flood a look at the socket for every datagram costs more than the datagram's whole
// dispatch; one look for a batch keeps reading in step with the network.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

class DatagramReadAhead {
public:
    // The arrival stamps come from SO_TIMESTAMPNS and the interface from IP_PKTINFO, where the
    // socket has them switched on. Looks never wait.
    explicit DatagramReadAhead(int socket);
    DatagramReadAhead(const DatagramReadAhead&) = delete;
    DatagramReadAhead& operator=(const DatagramReadAhead&) = delete;

    // Takes what waits on the socket, as much as the batch holds, when nothing is held.
    void fill();
    // What a readiness check, begun at the moment given, found of the socket while nothing is
    // held: whether something waits there. An empty socket counts as drained from that moment.
    void noteReadiness(bool waiting, const timespec& checkBegan);
    // Keeps of what the last look took only the datagrams that came in on the interfaces that
    // keep accepts, in their order.
    void keepOnly(const std::function<bool(unsigned interfaceIndex)>& accepts);

    int socket() const { return fd; }
    // Whether the socket's kernel buffer is on its way to overflowing, by the kernel's own count:
    // from when it is half full until it is down to a quarter, so that what is dropped for it
    // clears the backlog, and datagrams that arrive meanwhile do not wait behind most of a full
    // buffer. Half of it is some 20 ms of a flood: a reading thread that waits that long for a
    // processor on a busy machine still comes in time, and a burst of one sender of that much
    // beyond what is kept is still read whole. Asked of the kernel each time until it holds,
    // then once for each look.
    bool socketOverflowing();
    bool empty() const { return next == count; }
    // Whether the last look found the socket emptied: then everything queued on it since
    // arrived after emptySince (the kernel's arrival stamps and this are CLOCK_REALTIME).
    bool drained() const { return lastLookDrained; }
    const timespec& emptySince() const { return lookBegan; }

    // About the first held datagram; only while one is held.
    const timespec& arrival() const { return held[next].arrival; }
    std::uint32_t senderAddress() const { return held[next].sender.sin_addr.s_addr; }
    unsigned interfaceIndex() const { return held[next].interfaceIndex; }
    int length() const { return held[next].length; }

    // Hands the first held datagram over, as a read of the socket would: its length, or -1
    // with EMSGSIZE when it is longer than size (buffer then holds its first size bytes).
    int take(char* buffer, int size, std::uint32_t* fromAddress, std::uint16_t* fromPort);
    void drop() { ++next; }

private:
    static constexpr int BATCH = 32;
    // The longest payload a UDP datagram over IPv4 can carry, so that no datagram is cut.
    static constexpr std::size_t SLOT_SIZE = 65507;
    static constexpr std::size_t CONTROL_SIZE =
        CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(timespec));

    struct Held {
        timespec arrival;
        unsigned interfaceIndex;
        int length;
        sockaddr_in sender;
        const char* data;
    };

    void readDetails(int index);

    int fd;
    // Left uninitialised: only the bytes that datagrams fill become resident.
    std::unique_ptr<char[]> storage;
    std::array<mmsghdr, BATCH> messages{};
    std::array<iovec, BATCH> vectors{};
    std::array<sockaddr_in, BATCH> senders{};
    alignas(cmsghdr) std::array<std::array<char, CONTROL_SIZE>, BATCH> controls{};
    std::array<Held, BATCH> held{};
    int count = 0;
    int next = 0;
    bool lastLookDrained = true;
    bool levelKnown = false;
    bool overflowing = false;
    timespec lookBegan{};
};
