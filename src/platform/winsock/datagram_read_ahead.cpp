/*
 * Reads one socket in batches and hands the datagrams out one at a time. A fill receives into
 * fixed slots and pairs each payload with its sender, stamp and interface; next and count then
 * bound what is still held, which filtering may shrink. Payloads stay in their slots until another
 * fill overwrites them, so a fill does nothing while a datagram is held.
 */
#include "platform/winsock/datagram_read_ahead.h"

#include <linux/sock_diag.h>

#include <cerrno>
#include <cstring>

DatagramReadAhead::DatagramReadAhead(int socket) : fd(socket), storage(new char[BATCH * SLOT_SIZE])
{
    for (int index = 0; index < BATCH; ++index)
        vectors[index] = {storage.get() + index * SLOT_SIZE, SLOT_SIZE};
}

void DatagramReadAhead::fill()
{
    if (!empty())
        return;
    // Taken before the read: whatever the read leaves behind arrived after this moment.
    clock_gettime(CLOCK_REALTIME, &lookBegan);
    for (int index = 0; index < BATCH; ++index) {
        msghdr& header = messages[index].msg_hdr;
        // The kernel writes the lengths it used back into the header, so each look must restore
        // them or later control data may not fit.
        header = msghdr{};
        header.msg_name = &senders[index];
        header.msg_namelen = sizeof(senders[index]);
        header.msg_iov = &vectors[index];
        header.msg_iovlen = 1;
        header.msg_control = controls[index].data();
        header.msg_controllen = CONTROL_SIZE;
    }
    levelKnown = false;
    int received = recvmmsg(fd, messages.data(), BATCH, MSG_DONTWAIT, nullptr);
    count = received < 0 ? 0 : received;
    next = 0;
    // A full batch of 32 may have left more behind; 31 or fewer, or a failed call counted as none,
    // means drained.
    lastLookDrained = count < BATCH;
    for (int index = 0; index < count; ++index)
        readDetails(index);
}

bool DatagramReadAhead::socketOverflowing()
{
    if (overflowing && levelKnown)
        return true;
    levelKnown = true;
    std::array<std::uint32_t, SK_MEMINFO_VARS> memory{};
    socklen_t length = sizeof(memory);
    if (getsockopt(fd, SOL_SOCKET, SO_MEMINFO, memory.data(), &length) != 0 ||
        length <= SK_MEMINFO_RCVBUF * sizeof(memory[0])) {
        overflowing = false;
        return false;
    }
    std::uint32_t taken = memory[SK_MEMINFO_RMEM_ALLOC];
    std::uint32_t size = memory[SK_MEMINFO_RCVBUF];
    // With a size of 400,000, 200,000 taken turns this on and less than 100,000 turns it off; in
    // between the last answer stands.
    if (taken >= size / 2)
        overflowing = true;
    else if (taken < size / 4)
        overflowing = false;
    return overflowing;
}

void DatagramReadAhead::noteReadiness(bool waiting, const timespec& checkBegan)
{
    if (!empty())
        return;
    lastLookDrained = !waiting;
    if (!waiting)
        lookBegan = checkBegan;
}

void DatagramReadAhead::readDetails(int index)
{
    msghdr& header = messages[index].msg_hdr;
    Held& datagram = held[index];
    // Stamp and interface stay zero when the control data lacks them.
    datagram = Held{{},
                    0,
                    static_cast<int>(messages[index].msg_len),
                    senders[index],
                    static_cast<const char*>(vectors[index].iov_base)};
    for (cmsghdr* part = CMSG_FIRSTHDR(&header); part; part = CMSG_NXTHDR(&header, part)) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_TIMESTAMPNS)
            std::memcpy(&datagram.arrival, CMSG_DATA(part), sizeof(datagram.arrival));
        if (part->cmsg_level == IPPROTO_IP && part->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(part), sizeof(info));
            datagram.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
        }
    }
}

void DatagramReadAhead::keepOnly(const std::function<bool(unsigned interfaceIndex)>& accepts)
{
    // Entries move down, payloads do not: of five held from 0 with 1 and 3 refused, 0, 2 and 4 end
    // up at 0, 1 and 2.
    int kept = next;
    for (int index = next; index < count; ++index) {
        if (accepts(held[index].interfaceIndex))
            held[kept++] = held[index];
    }
    count = kept;
}

int DatagramReadAhead::take(char* buffer, int size, std::uint32_t* fromAddress,
                            std::uint16_t* fromPort)
{
    const Held& datagram = held[next];
    ++next;
    *fromAddress = datagram.sender.sin_addr.s_addr;
    *fromPort = datagram.sender.sin_port;
    int copied = datagram.length < size ? datagram.length : size;
    if (copied > 0)
        std::memcpy(buffer, datagram.data, static_cast<std::size_t>(copied));
    // The datagram is used up even here: 100 bytes read into 60 copy 60 and give -1, and the next
    // call moves on.
    if (datagram.length > size) {
        errno = EMSGSIZE;
        return -1;
    }
    return datagram.length;
}
