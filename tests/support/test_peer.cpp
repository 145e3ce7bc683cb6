#include "support/test_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/datagram.h"

namespace {

sockaddr_in socketAddress(const std::string& address)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(UDP_PORT);
    inet_pton(AF_INET, address.c_str(), &result.sin_addr);
    return result;
}

bool readable(int socketHandle, std::chrono::milliseconds timeout)
{
    pollfd waiting{socketHandle, POLLIN, 0};
    return poll(&waiting, 1, static_cast<int>(timeout.count())) == 1;
}

} // namespace

TestPeer::TestPeer(const std::string& address) : boundAddress(address)
{
    socketHandle = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(socketHandle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in local = socketAddress(address);
    EXPECT_EQ(bind(socketHandle, reinterpret_cast<sockaddr*>(&local), sizeof(local)), 0)
        << "peer socket on " << address;
}

TestPeer::~TestPeer()
{
    close(socketHandle);
}

void TestPeer::sendTo(const std::string& address, const std::string& datagram) const
{
    sockaddr_in destination = socketAddress(address);
    ssize_t sent = sendto(socketHandle, datagram.data(), datagram.size(), 0,
                          reinterpret_cast<sockaddr*>(&destination), sizeof(destination));
    EXPECT_EQ(sent, static_cast<ssize_t>(datagram.size()));
}

std::optional<std::string> TestPeer::receive(std::chrono::milliseconds timeout) const
{
    if (!readable(socketHandle, timeout))
        return std::nullopt;
    char buffer[65536];
    ssize_t length = recv(socketHandle, buffer, sizeof(buffer), 0);
    if (length < 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(length));
}

OutgoingCapture::OutgoingCapture(const std::string& interfaceName)
{
    // Only a socket for every protocol sees what leaves the interface.
    socketHandle = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_ALL));
    sockaddr_ll link{};
    link.sll_family = AF_PACKET;
    link.sll_protocol = htons(ETH_P_ALL);
    link.sll_ifindex = static_cast<int>(if_nametoindex(interfaceName.c_str()));
    EXPECT_EQ(bind(socketHandle, reinterpret_cast<sockaddr*>(&link), sizeof(link)), 0)
        << "capture on " << interfaceName;
}

OutgoingCapture::~OutgoingCapture()
{
    close(socketHandle);
}

std::vector<std::string> OutgoingCapture::drain(std::chrono::milliseconds quiet)
{
    std::vector<std::string> payloads;
    while (readable(socketHandle, quiet)) {
        unsigned char packet[65536];
        sockaddr_ll from{};
        socklen_t fromLength = sizeof(from);
        ssize_t length = recvfrom(socketHandle, packet, sizeof(packet), 0,
                                  reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < static_cast<ssize_t>(sizeof(iphdr)) || from.sll_pkttype != PACKET_OUTGOING ||
            from.sll_protocol != htons(ETH_P_IP))
            continue;
        auto* ipHeader = reinterpret_cast<const iphdr*>(packet);
        std::size_t udpOffset = ipHeader->ihl * 4u;
        if (ipHeader->protocol != IPPROTO_UDP ||
            static_cast<std::size_t>(length) < udpOffset + sizeof(udphdr))
            continue;
        auto* udpHeader = reinterpret_cast<const udphdr*>(packet + udpOffset);
        if (ntohs(udpHeader->dest) != UDP_PORT)
            continue;
        const char* payload = reinterpret_cast<const char*>(packet + udpOffset + sizeof(udphdr));
        payloads.emplace_back(payload,
                              static_cast<std::size_t>(length) - udpOffset - sizeof(udphdr));
    }
    return payloads;
}

std::string datagram(int type, const std::string& name, const std::string& payload)
{
    std::string bytes(1, static_cast<char>(type));
    bytes += name;
    bytes += '\0';
    bytes += payload;
    return bytes;
}
