#include "platform/winsock/udp_endpoint.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include "platform/winsock/local_addresses.h"

namespace {

int openSocket()
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    // Arrival times order the datagrams of the two sockets of a pair.
    if (fd >= 0)
        setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
    return fd;
}

int setFlag(int fd, int level, int option, bool on)
{
    int value = on ? 1 : 0;
    return setsockopt(fd, level, option, &value, sizeof(value));
}

int bindTo(int fd, std::uint32_t address, std::uint16_t port)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = port;
    local.sin_addr.s_addr = address;
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
}

void closeKeepingErrno(int fd)
{
    int error = errno;
    close(fd);
    errno = error;
}

// What the first datagram waiting on fd says about itself, without taking it: false when none
// waits. interfaceIndex may be null.
bool peek(int fd, timespec* arrival, unsigned* interfaceIndex)
{
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo)) + CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    if (recvmsg(fd, &message, MSG_PEEK | MSG_DONTWAIT | MSG_TRUNC) < 0)
        return false;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_TIMESTAMPNS)
            std::memcpy(arrival, CMSG_DATA(part), sizeof(*arrival));
        if (part->cmsg_level == IPPROTO_IP && part->cmsg_type == IP_PKTINFO && interfaceIndex) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(part), sizeof(info));
            *interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    return true;
}

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

bool isUnicast(std::uint32_t address)
{
    return address != htonl(INADDR_ANY) && address != htonl(INADDR_BROADCAST);
}

void setNonBlocking(int fd)
{
    if (fd >= 0)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

std::unique_ptr<UdpEndpoint> UdpEndpoint::open()
{
    int fd = openSocket();
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<UdpEndpoint>(new UdpEndpoint(fd));
}

UdpEndpoint::UdpEndpoint(int socket) : unicastSocket(socket) { }

UdpEndpoint::~UdpEndpoint()
{
    delete unicastNotifier.data();
    delete broadcastNotifier.data();
    close(unicastSocket);
    if (broadcastSocket >= 0)
        close(broadcastSocket);
}

int UdpEndpoint::setReuseAddress(bool on)
{
    reuseAddress = on;
    return setFlag(unicastSocket, SOL_SOCKET, SO_REUSEADDR, on);
}

int UdpEndpoint::setBroadcast(bool on)
{
    return setFlag(unicastSocket, SOL_SOCKET, SO_BROADCAST, on);
}

int UdpEndpoint::bind(std::uint32_t address, std::uint16_t port)
{
    if (bound) {
        errno = EINVAL;
        return -1;
    }
    if (isUnicast(address) && openBroadcastSocket(address, port) != 0)
        return -1;
    if (bindTo(unicastSocket, address, port) != 0) {
        if (broadcastSocket >= 0)
            closeKeepingErrno(broadcastSocket);
        broadcastSocket = -1;
        return -1;
    }
    bound = true;
    if (notifyWaiting)
        watch();
    return 0;
}

int UdpEndpoint::openBroadcastSocket(std::uint32_t localAddress, std::uint16_t port)
{
    interfaceIndex = interfaceIndexOf(localAddress);
    if (interfaceIndex == 0) {
        errno = EADDRNOTAVAIL;
        return -1;
    }
    int fd = openSocket();
    if (fd < 0)
        return -1;
    setFlag(fd, SOL_SOCKET, SO_REUSEADDR, reuseAddress);
    setFlag(fd, IPPROTO_IP, IP_PKTINFO, true);
    if (bindTo(fd, htonl(INADDR_BROADCAST), port) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    broadcastSocket = fd;
    return 0;
}

int UdpEndpoint::send(const char* data, int length, std::uint32_t address, std::uint16_t port)
{
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = port;
    destination.sin_addr.s_addr = address;
    return static_cast<int>(sendto(unicastSocket, data, static_cast<std::size_t>(length), 0,
                                   reinterpret_cast<const sockaddr*>(&destination),
                                   sizeof(destination)));
}

// A broadcast that arrived on another interface belongs to another network: it is dropped here.
bool UdpEndpoint::peekOwnBroadcast(timespec* arrival)
{
    for (;;) {
        unsigned arrivedOn = 0;
        if (!peek(broadcastSocket, arrival, &arrivedOn))
            return false;
        if (arrivedOn == interfaceIndex)
            return true;
        recv(broadcastSocket, nullptr, 0, MSG_DONTWAIT);
    }
}

// The socket of the pair whose waiting datagram arrived first, or -1 when none waits.
int UdpEndpoint::nextSource()
{
    timespec unicastArrival{};
    timespec broadcastArrival{};
    bool unicastWaits = peek(unicastSocket, &unicastArrival, nullptr);
    bool broadcastWaits = broadcastSocket >= 0 && peekOwnBroadcast(&broadcastArrival);
    if (!broadcastWaits)
        return unicastWaits ? unicastSocket : -1;
    if (!unicastWaits || earlier(broadcastArrival, unicastArrival))
        return broadcastSocket;
    return unicastSocket;
}

void UdpEndpoint::awaitDatagram()
{
    pollfd sockets[] = {{unicastSocket, POLLIN, 0}, {broadcastSocket, POLLIN, 0}};
    poll(sockets, 2, -1);
}

int UdpEndpoint::receive(char* buffer, int size, std::uint32_t* fromAddress,
                         std::uint16_t* fromPort)
{
    if (!bound) {
        errno = EINVAL;
        return -1;
    }
    // Chosen afresh for every read, not kept from the look that announced it: a datagram
    // queued on the other socket since then may carry an earlier arrival stamp.
    int source = nextSource();
    for (; source < 0 && readsWait; source = nextSource())
        awaitDatagram();
    if (source < 0) {
        errno = EWOULDBLOCK;
        return -1;
    }
    sockaddr_in from{};
    iovec data{buffer, static_cast<std::size_t>(size)};
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof(from);
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    ssize_t length = recvmsg(source, &message, MSG_DONTWAIT);
    int readError = errno;
    if (notifyWaiting) {
        notificationPending = false;
        announceIfWaiting();
    }
    errno = readError;
    if (length < 0)
        return -1;
    *fromAddress = from.sin_addr.s_addr;
    *fromPort = from.sin_port;
    if (message.msg_flags & MSG_TRUNC) {
        errno = EMSGSIZE;
        return -1;
    }
    return static_cast<int>(length);
}

void UdpEndpoint::notifyReads(std::function<void()> notify)
{
    notifyWaiting = std::move(notify);
    readsWait = false;
    watch();
    notificationPending = false;
    announceIfWaiting();
}

// Makes both sockets non-blocking and watched; safe to repeat when a bind adds the second one.
void UdpEndpoint::watch()
{
    auto watchSocket = [this](int fd, QPointer<QSocketNotifier>& notifier) {
        if (fd < 0 || notifier)
            return;
        setNonBlocking(fd);
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(notifier.data(), &QSocketNotifier::activated, [this] {
            if (!notificationPending)
                announceIfWaiting();
        });
    };
    watchSocket(unicastSocket, unicastNotifier);
    watchSocket(broadcastSocket, broadcastNotifier);
}

void UdpEndpoint::setWatching(bool on)
{
    for (QSocketNotifier* notifier : {unicastNotifier.data(), broadcastNotifier.data()}) {
        if (notifier)
            notifier->setEnabled(on);
    }
}

// Readiness is level-triggered: while a notification is outstanding the sockets are not watched,
// so that one waiting datagram gives one notification however long it waits.
void UdpEndpoint::announceIfWaiting()
{
    bool waiting = nextSource() >= 0;
    setWatching(!waiting);
    if (!waiting)
        return;
    notificationPending = true;
    notifyWaiting();
}
