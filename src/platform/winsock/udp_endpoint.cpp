#include "platform/winsock/udp_endpoint.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/winsock/datagram_reader.h"
#include "platform/winsock/local_addresses.h"

namespace {

// The kernel's default buffer holds about a millisecond of a flood: whenever the reading thread
// waits that long for a processor, datagrams are lost. The kernel grants at most its
// net.core.rmem_max, and doubles what it grants. Once the buffer is half full the reading thread
// drops a flood's own datagrams, so that half holds what the whole of a 1 MiB request did.
constexpr int RECEIVE_BUFFER_BYTES = 2 << 20;

int openSocket()
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fd;
    int on = 1;
    // Arrival times order the datagrams of the two sockets of a pair.
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &RECEIVE_BUFFER_BYTES, sizeof(RECEIVE_BUFFER_BYTES));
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

bool isUnicast(std::uint32_t address)
{
    return address != htonl(INADDR_ANY) && address != htonl(INADDR_BROADCAST);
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
    // The reading thread goes before the sockets it reads.
    reader.reset();
    close(unicastSocket);
    closeBroadcastSockets();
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
    if (reader) {
        errno = EINVAL;
        return -1;
    }
    if (isUnicast(address) && openBroadcastSockets(address, port) != 0)
        return -1;
    if (bindTo(unicastSocket, address, port) != 0) {
        closeBroadcastSockets();
        return -1;
    }
    reader =
        std::make_unique<DatagramReader>(unicastSocket, broadcastSockets, address, interfaceIndex);
    if (notifyWaiting)
        reader->notifyReads(notifyWaiting);
    return 0;
}

int UdpEndpoint::openBroadcastSockets(std::uint32_t localAddress, std::uint16_t port)
{
    interfaceIndex = interfaceIndexOf(localAddress);
    if (interfaceIndex == 0) {
        errno = EADDRNOTAVAIL;
        return -1;
    }
    std::uint32_t subnetBroadcast = subnetBroadcastOf(localAddress);
    for (std::uint32_t broadcast : {htonl(INADDR_BROADCAST), subnetBroadcast}) {
        if (broadcast != 0 && openBroadcastSocket(broadcast, port) != 0) {
            closeBroadcastSockets();
            return -1;
        }
    }
    return 0;
}

int UdpEndpoint::openBroadcastSocket(std::uint32_t broadcastAddress, std::uint16_t port)
{
    int fd = openSocket();
    if (fd < 0)
        return -1;
    setFlag(fd, SOL_SOCKET, SO_REUSEADDR, reuseAddress);
    setFlag(fd, IPPROTO_IP, IP_PKTINFO, true);
    if (bindTo(fd, broadcastAddress, port) != 0) {
        closeKeepingErrno(fd);
        return -1;
    }
    broadcastSockets.push_back(fd);
    return 0;
}

void UdpEndpoint::closeBroadcastSockets()
{
    for (int fd : broadcastSockets)
        closeKeepingErrno(fd);
    broadcastSockets.clear();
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

int UdpEndpoint::receive(char* buffer, int size, std::uint32_t* fromAddress,
                         std::uint16_t* fromPort)
{
    if (!reader) {
        errno = EINVAL;
        return -1;
    }
    return reader->receive(buffer, size, fromAddress, fromPort, readsWait);
}

// As with Winsock, a socket that notifies is non-blocking: sends fail at once where the buffer
// is full.
void UdpEndpoint::notifyReads(std::function<void()> notify)
{
    fcntl(unicastSocket, F_SETFL, fcntl(unicastSocket, F_GETFL) | O_NONBLOCK);
    notifyWaiting = std::move(notify);
    readsWait = false;
    if (reader)
        reader->notifyReads(notifyWaiting);
}
