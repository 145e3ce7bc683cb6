/*
 * Moves the process into network and host name namespaces of its own, builds a veth link there by
 * running ip, and binds one UDP socket per peer address. makeNetwork must succeed before
 * sendFromPeer or drainPeers, which use the sockets it leaves in peerSockets. The program's
 * address and the peers' sit on one interface, so their datagrams stay inside the namespace.
 */
#include "fuzz_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "net/datagram.h"

namespace fuzznet {

namespace {

// One end of a veth pair, whose other end is up too, so that the link has a carrier.
constexpr char INTERFACE[] = "fz0";
constexpr char OTHER_END[] = "fz1";
// The program's address comes first on the interface, so that it is the first local address.
constexpr const char* ADDRESSES[PEER_COUNT + 1] = {"198.18.0.1", "198.18.0.2", "198.18.0.3",
                                                   "198.18.0.4", "198.18.0.5"};

int peerSockets[PEER_COUNT];

sockaddr_in portAddress(const char* address)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(UDP_PORT);
    inet_pton(AF_INET, address, &result.sin_addr);
    return result;
}

bool runIp(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "ip");
    arguments.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execvp("ip", const_cast<char* const*>(arguments.data()));
        // When ip cannot be started, exit would run the atexit handlers inherited from the parent,
        // such as the one deleting its folder.
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0;
}

bool makeInterface()
{
    // Datagrams between two addresses of the same machine go over lo, which is down in a new
    // namespace.
    if (!runIp({"link", "set", "lo", "up"}) ||
        !runIp({"link", "add", INTERFACE, "type", "veth", "peer", "name", OTHER_END}) ||
        !runIp({"link", "set", OTHER_END, "up"}))
        return false;
    for (const char* address : ADDRESSES) {
        const std::string withPrefix = std::string(address) + "/24";
        if (!runIp({"addr", "add", withPrefix.c_str(), "dev", INTERFACE}))
            return false;
    }
    return runIp({"link", "set", INTERFACE, "up"});
}

bool openPeer(int peer)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in local = portAddress(ADDRESSES[peer + 1]);
    peerSockets[peer] = fd;
    return fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

} // namespace

std::string makeNetwork(const char* hostName)
{
    if (geteuid() != 0)
        return "needs root to make a network namespace of its own";
    // The order matters: before unshare, sethostname would rename the machine itself.
    if (unshare(CLONE_NEWNET | CLONE_NEWUTS) != 0 ||
        sethostname(hostName, std::strlen(hostName)) != 0)
        return "cannot make the namespaces: " + std::string(std::strerror(errno));
    if (!makeInterface())
        return "cannot make the interfaces with ip(8)";
    for (int peer = 0; peer < PEER_COUNT; ++peer) {
        if (!openPeer(peer))
            return "cannot bind a peer socket: " + std::string(std::strerror(errno));
    }
    return {};
}

bool sendFromPeer(int peer, const void* data, std::size_t size)
{
    const sockaddr_in program = portAddress(ADDRESSES[0]);
    return sendto(peerSockets[peer], data, size, 0, reinterpret_cast<const sockaddr*>(&program),
                  sizeof program) == static_cast<ssize_t>(size);
}

void drainPeers()
{
    char buffer[RECEIVE_BUFFER_SIZE];
    for (int fd : peerSockets) {
        // An empty datagram gives 0 and the loop goes on; -1, as from an empty queue, ends it.
        while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
            continue;
    }
}

} // namespace fuzznet
