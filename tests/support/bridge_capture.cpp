#include "support/bridge_capture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>

#include "support/waiting.h"

namespace {

using namespace std::chrono_literals;

constexpr int PROGRAM_PORT = 6666;
constexpr auto POLL_INTERVAL = 10ms;
// How often the listener looks up from a quiet socket to see whether it should stop.
constexpr timeval READ_TIMEOUT = {0, 100000};
constexpr std::size_t ETHERNET_HEADER = 14;

std::string addressText(std::uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{address};
    inet_ntop(AF_INET, &value, text, sizeof(text));
    return text;
}

// The datagram in one Ethernet frame, when the frame carries one to or from the program's port.
std::optional<CapturedDatagram> datagramIn(const unsigned char* frame, std::size_t length)
{
    if (length < ETHERNET_HEADER + sizeof(iphdr))
        return std::nullopt;
    iphdr ip;
    std::memcpy(&ip, frame + ETHERNET_HEADER, sizeof(ip));
    std::size_t ipLength = std::size_t(ip.ihl) * 4;
    std::size_t udpStart = ETHERNET_HEADER + ipLength;
    if (ip.version != 4 || ip.protocol != IPPROTO_UDP || length < udpStart + sizeof(udphdr))
        return std::nullopt;
    udphdr udp;
    std::memcpy(&udp, frame + udpStart, sizeof(udp));
    if (ntohs(udp.dest) != PROGRAM_PORT && ntohs(udp.source) != PROGRAM_PORT)
        return std::nullopt;
    std::size_t payloadStart = udpStart + sizeof(udphdr);
    std::size_t payloadLength =
        std::min<std::size_t>(ntohs(udp.len) - sizeof(udphdr), length - payloadStart);
    CapturedDatagram datagram;
    datagram.when = std::chrono::steady_clock::now();
    datagram.source = addressText(ip.saddr);
    datagram.destination = addressText(ip.daddr);
    datagram.bytes.assign(reinterpret_cast<const char*>(frame + payloadStart), payloadLength);
    return datagram;
}

// A packet socket on the bridge, made inside the switch's namespace by the calling thread, which
// stays there; the bridge passes every frame up to it, also those between two of its hosts.
int openBridgeSocket(const std::string& switchNamespace, const std::string& bridge,
                     std::string& failure)
{
    int space = open(("/run/netns/" + switchNamespace).c_str(), O_RDONLY | O_CLOEXEC);
    if (space < 0 || setns(space, CLONE_NEWNET) != 0) {
        failure = "cannot enter " + switchNamespace + ": " + std::strerror(errno);
        if (space >= 0)
            close(space);
        return -1;
    }
    close(space);
    int packets = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_IP));
    sockaddr_ll address{};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_IP);
    address.sll_ifindex = int(if_nametoindex(bridge.c_str()));
    packet_mreq promiscuous{};
    promiscuous.mr_ifindex = address.sll_ifindex;
    promiscuous.mr_type = PACKET_MR_PROMISC;
    if (packets < 0 || address.sll_ifindex == 0 ||
        bind(packets, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        setsockopt(packets, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &promiscuous, sizeof(promiscuous)) !=
            0 ||
        setsockopt(packets, SOL_SOCKET, SO_RCVTIMEO, &READ_TIMEOUT, sizeof(READ_TIMEOUT)) != 0) {
        failure = "cannot listen on " + bridge + ": " + std::strerror(errno);
        if (packets >= 0)
            close(packets);
        return -1;
    }
    return packets;
}

} // namespace

std::string CapturedDatagram::sender() const
{
    if (bytes.size() < 2)
        return {};
    return bytes.substr(1, bytes.find('\0', 1) - 1);
}

std::string CapturedDatagram::payload() const
{
    std::size_t end = bytes.find('\0', 1);
    return end == std::string::npos ? std::string() : bytes.substr(end + 1);
}

BridgeCapture::BridgeCapture(const TestNetwork& network, int bridge)
{
    std::promise<std::string> opened;
    std::future<std::string> result = opened.get_future();
    std::string switchNamespace = network.name() + "-sw";
    std::string device = "br" + std::to_string(bridge);
    listener_ = std::thread([this, &opened, switchNamespace, device] {
        std::string failure;
        int packets = openBridgeSocket(switchNamespace, device, failure);
        opened.set_value(failure);
        if (packets >= 0)
            listen(packets);
    });
    failure_ = result.get();
}

BridgeCapture::~BridgeCapture()
{
    stopping_ = true;
    listener_.join();
}

void BridgeCapture::listen(int socket)
{
    unsigned char frame[65536];
    while (!stopping_) {
        ssize_t length = recv(socket, frame, sizeof(frame), 0);
        if (length <= 0)
            continue;
        if (std::optional<CapturedDatagram> datagram = datagramIn(frame, std::size_t(length))) {
            std::lock_guard guard(lock_);
            datagrams_.push_back(std::move(*datagram));
        }
    }
    close(socket);
}

std::vector<CapturedDatagram> BridgeCapture::datagrams() const
{
    std::lock_guard guard(lock_);
    return datagrams_;
}

std::size_t BridgeCapture::count() const
{
    std::lock_guard guard(lock_);
    return datagrams_.size();
}

std::optional<CapturedDatagram>
BridgeCapture::waitFor(const std::function<bool(const CapturedDatagram&)>& matches, int timeoutMs,
                       std::size_t from) const
{
    std::optional<CapturedDatagram> found;
    auto arrived = [&] {
        std::lock_guard guard(lock_);
        for (std::size_t index = from; index < datagrams_.size(); ++index) {
            if (matches(datagrams_[index])) {
                found = datagrams_[index];
                return true;
            }
        }
        return false;
    };
    ::waitFor(arrived, std::chrono::milliseconds(timeoutMs), POLL_INTERVAL);
    return found;
}
