#include "platform/winsock/udp_endpoint.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

#include "platform/winsock/datagram_read_ahead.h"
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

namespace {

// A replaced link (an adapter plugged in again, a device the desktop made anew) brings the bound
// address back on an interface of a new index. Where broadcasts arrive on an index other than
// the bound one, the address is looked up again, at most this often, so that a flood on another
// network costs no lookup per datagram.
constexpr auto INTERFACE_LOOKUP_INTERVAL = std::chrono::seconds(1);

} // namespace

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
        broadcastHeld.reset();
        return -1;
    }
    unicastHeld = std::make_unique<DatagramReadAhead>(unicastSocket);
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
    broadcastHeld = std::make_unique<DatagramReadAhead>(fd);
    boundAddress = localAddress;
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

// The held datagram that arrived first on either socket, or null when none waits.
DatagramReadAhead* UdpEndpoint::earliestHeld()
{
    if (!bound)
        return nullptr;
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
void UdpEndpoint::lookAgainWhereNeeded()
{
    DatagramReadAhead* broadcast = broadcastHeld.get();
    if (needsLook(*unicastHeld, broadcast))
        unicastHeld->fill(++looks);
    if (broadcast != nullptr && needsLook(*broadcast, unicastHeld.get()))
        fillBroadcasts();
}

bool UdpEndpoint::needsLook(const DatagramReadAhead& batch, const DatagramReadAhead* other) const
{
    if (!batch.empty())
        return false;
    if (!batch.drained() || other == nullptr || other->empty())
        return true;
    return other->lastLook() > batch.lastLook();
}

// A broadcast that arrived on another interface belongs to another network: it is dropped here.
void UdpEndpoint::fillBroadcasts()
{
    do {
        broadcastHeld->fill(++looks);
        broadcastHeld->keepOnly(
            [this](unsigned arrivedOn) { return arrivedOnOwnInterface(arrivedOn); });
    } while (broadcastHeld->empty() && !broadcastHeld->drained());
}

bool UdpEndpoint::arrivedOnOwnInterface(unsigned arrivedOn)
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
    // Chosen at the read, not at the look that announced it: the other socket may have been
    // looked at again since, and hold a datagram with an earlier arrival stamp.
    DatagramReadAhead* source = earliestHeld();
    for (; source == nullptr && readsWait; source = earliestHeld())
        awaitDatagram();
    if (source == nullptr) {
        errno = EWOULDBLOCK;
        return -1;
    }
    int length = source->take(buffer, size, fromAddress, fromPort);
    int readError = errno;
    if (notifyWaiting) {
        notificationPending = false;
        announceIfWaiting();
    }
    errno = readError;
    return length;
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
        notifier->setEnabled(watching);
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
    if (on == watching)
        return;
    watching = on;
    for (QSocketNotifier* notifier : {unicastNotifier.data(), broadcastNotifier.data()}) {
        if (notifier)
            notifier->setEnabled(on);
    }
}

// Readiness is level-triggered: while a notification is outstanding the sockets are not watched,
// so that one waiting datagram gives one notification however long it waits.
void UdpEndpoint::announceIfWaiting()
{
    bool waiting = earliestHeld() != nullptr;
    setWatching(!waiting);
    if (!waiting)
        return;
    notificationPending = true;
    notifyWaiting();
}
