// Windows Sockets 1.1 over the endpoints of udp_endpoint.h. Only UDP over IPv4 exists, and only
// the GUI thread calls in.
#include "platform/sockets.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/kernel.h"
#include "platform/kernel/handle_table.h"
#include "platform/qt/qt_application.h"
#include "platform/user_interface.h"
#include "platform/winsock/ipv4_text.h"
#include "platform/winsock/local_addresses.h"
#include "platform/winsock/udp_endpoint.h"

namespace {

constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;

constexpr WORD WINSOCK_VERSION_1_1 = 0x0101;
// The 65535 bytes an IPv4 packet can have, less 20 for the IP header and 8 for the UDP header.
constexpr u_short MAX_UDP_DATAGRAM = 65507;

// Written by failures alone: a call that succeeds leaves the previous error standing, so it means
// something only right after a failed call.
thread_local int lastError = 0;
int startCount = 0;

// Errors not listed end as WSAEINVAL. That includes the EINVAL the endpoint sets itself for a
// second bind or a read before bind.
int wsaErrorFor(int error)
{
    switch (error) {
    case EWOULDBLOCK:
        return WSAEWOULDBLOCK;
    case EMSGSIZE:
        return WSAEMSGSIZE;
    case EACCES:
    case EPERM:
        return WSAEACCES;
    case EADDRINUSE:
        return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
        return WSAEADDRNOTAVAIL;
    case EAFNOSUPPORT:
        return WSAEAFNOSUPPORT;
    case EMFILE:
    case ENFILE:
        return WSAEMFILE;
    case ENOBUFS:
    case ENOMEM:
        return WSAENOBUFS;
    case ENETUNREACH:
        return WSAENETUNREACH;
    case EHOSTUNREACH:
        return WSAEHOSTUNREACH;
    case ENETDOWN:
        return WSAENETDOWN;
    case ENOPROTOOPT:
        return WSAENOPROTOOPT;
    default:
        return WSAEINVAL;
    }
}

// Gives SOCKET_ERROR so that a call can record its error and return in one statement. Calls that
// return a handle or a pointer must return their own failure value instead.
int fail(int wsaError)
{
    lastError = wsaError;
    return SOCKET_ERROR;
}

// Must come directly after the failed call, before anything else can change errno.
int failWithErrno()
{
    return fail(wsaErrorFor(errno));
}

// Never destroyed: the network endpoint closes its socket during static destruction.
HandleTable<UdpEndpoint, SOCKET>& endpoints()
{
    static auto* table = new HandleTable<UdpEndpoint, SOCKET>;
    return *table;
}

UdpEndpoint* endpointFor(SOCKET s)
{
    return endpoints().find(s);
}

const sockaddr_in* ipv4Address(const sockaddr* address, int length)
{
    if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in)))
        return nullptr;
    return reinterpret_cast<const sockaddr_in*>(address);
}

template <std::size_t size>
void copyText(char (&destination)[size], const char* text)
{
    // strncpy writes no terminator when text fills the space it is given, so the last byte is set
    // separately and longer text is cut.
    std::strncpy(destination, text, size - 1);
    destination[size - 1] = '\0';
}

bool sameHostName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        // tolower is undefined for negative values other than EOF, which a plain char above 127
        // can be.
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop stops at the first terminator, so the names match only if both ended there: "host"
    // against "host2" compares '\0' with '2'.
    return *a == *b;
}

// The answer of the own-name lookup; one per thread, as Winsock keeps it.
struct LocalHostEntry {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    std::vector<std::uint32_t> addresses;
    std::vector<char*> addressList;
    char* noAliases[1] = {nullptr};
    hostent entry{};

    // The entry points into this object's own members, so the next fill overwrites what an earlier
    // caller was given, and a copy of the object would still point into the first one.
    hostent* fill(const char* hostName)
    {
        copyText(name, hostName);
        addresses = localIPv4Addresses();
        addressList.clear();
        // Takes the address of each element, so addresses must not grow or be reassigned after
        // this loop. With no interface up, the list holds just its closing null.
        for (std::uint32_t& address : addresses)
            addressList.push_back(reinterpret_cast<char*>(&address));
        addressList.push_back(nullptr);
        entry = hostent{name, noAliases, AF_INET, sizeof(std::uint32_t), addressList.data()};
        return &entry;
    }
};

} // namespace

namespace winsock {

// The socket layer starts when the kernel lets this process make an IPv4 UDP socket; a kernel
// that refuses one (socket(AF_INET, SOCK_DGRAM, 0) failing) makes WSAStartup give nonzero.
int WSAStartup(WORD version, WSADATA* data)
{
    // Errors here are the return value itself and leave lastError alone, since WSAStartup reports
    // failure without WSAGetLastError.
    if (data == nullptr)
        return WSAEFAULT;
    // The major version is in the low byte: a request for 2.0 (0x0002) gives 2 and passes, and is
    // answered with 1.1 below.
    if ((version & 0xff) < 1)
        return WSAVERNOTSUPPORTED;
    // The endpoint is only a probe: the temporary is destroyed within this condition, which closes
    // its socket again.
    if (!UdpEndpoint::open())
        return WSASYSNOTREADY;
    *data = WSADATA{};
    data->wVersion = WINSOCK_VERSION_1_1;
    data->wHighVersion = WINSOCK_VERSION_1_1;
    copyText(data->szDescription, "Quillmere sockets on Linux");
    copyText(data->szSystemStatus, "Running");
    data->iMaxUdpDg = MAX_UDP_DATAGRAM;
    ++startCount;
    return 0;
}

int WSACleanup()
{
    if (startCount == 0)
        return fail(WSANOTINITIALISED);
    --startCount;
    return 0;
}

int WSAGetLastError()
{
    return lastError;
}

SOCKET socket(int family, int type, int protocol)
{
    if (family != AF_INET || type != SOCK_DGRAM || protocol != 0) {
        fail(family != AF_INET ? WSAEAFNOSUPPORT : WSAEPROTONOSUPPORT);
        return INVALID_SOCKET;
    }
    std::unique_ptr<UdpEndpoint> endpoint = UdpEndpoint::open();
    if (!endpoint) {
        failWithErrno();
        return INVALID_SOCKET;
    }
    return endpoints().add(std::move(endpoint));
}

int setsockopt(SOCKET s, int level, int option, const char* value, int valueLength)
{
    UdpEndpoint* endpoint = endpointFor(s);
    if (endpoint == nullptr)
        return fail(WSAENOTSOCK);
    if (value == nullptr || valueLength < static_cast<int>(sizeof(int)))
        return fail(WSAEFAULT);
    if (level != SOL_SOCKET || (option != SO_REUSEADDR && option != SO_BROADCAST))
        return fail(WSAENOPROTOOPT);
    int on;
    // Copied rather than read through a cast pointer, because the caller's bytes need not be
    // aligned for an int.
    std::memcpy(&on, value, sizeof(on));
    // The endpoint remembers the reuse setting and applies it to the broadcast sockets that bind
    // opens, so it has to be set before bind to reach them.
    int result = option == SO_REUSEADDR ? endpoint->setReuseAddress(on != 0)
                                        : endpoint->setBroadcast(on != 0);
    return result == 0 ? 0 : failWithErrno();
}

int bind(SOCKET s, const sockaddr* address, int addressLength)
{
    UdpEndpoint* endpoint = endpointFor(s);
    if (endpoint == nullptr)
        return fail(WSAENOTSOCK);
    const sockaddr_in* local = ipv4Address(address, addressLength);
    if (local == nullptr)
        return fail(WSAEFAULT);
    if (local->sin_family != AF_INET)
        return fail(WSAEAFNOSUPPORT);
    // Address and port stay in network byte order all the way down. For a unicast address the
    // endpoint also opens its broadcast sockets, so an address no interface holds fails with
    // WSAEADDRNOTAVAIL.
    return endpoint->bind(local->sin_addr.s_addr, local->sin_port) == 0 ? 0 : failWithErrno();
}

int closesocket(SOCKET s)
{
    if (endpoints().remove(s) == nullptr)
        return fail(WSAENOTSOCK);
    return 0;
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength)
{
    UdpEndpoint* endpoint = endpointFor(s);
    if (endpoint == nullptr)
        return fail(WSAENOTSOCK);
    const sockaddr_in* destination = ipv4Address(to, toLength);
    // Null data is accepted with length 0, which sends an empty datagram.
    if (destination == nullptr || length < 0 || (data == nullptr && length > 0))
        return fail(WSAEFAULT);
    if (flags != 0)
        return fail(WSAEOPNOTSUPP);
    int sent = endpoint->send(data, length, destination->sin_addr.s_addr, destination->sin_port);
    return sent < 0 ? failWithErrno() : sent;
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength)
{
    UdpEndpoint* endpoint = endpointFor(s);
    if (endpoint == nullptr)
        return fail(WSAENOTSOCK);
    // The source is optional: fromLength is looked at only when from is given.
    bool wantsSource = from != nullptr;
    if (buffer == nullptr || length < 0 ||
        (wantsSource &&
         (fromLength == nullptr || *fromLength < static_cast<int>(sizeof(sockaddr_in)))))
        return fail(WSAEFAULT);
    if (flags != 0)
        return fail(WSAEOPNOTSUPP);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    int received = endpoint->receive(buffer, length, &source.sin_addr.s_addr, &source.sin_port);
    int error = errno;
    // A datagram too long for the buffer fails with WSAEMSGSIZE but still reports its sender.
    // After other failures, such as nothing waiting, from and fromLength stay as they were.
    if (wantsSource && (received >= 0 || error == EMSGSIZE)) {
        std::memcpy(from, &source, sizeof(source));
        *fromLength = sizeof(source);
    }
    if (received < 0) {
        // Puts back the value saved right after the read, since failWithErrno takes the error from
        // errno.
        errno = error;
        return failWithErrno();
    }
    return received;
}

// Only read notification exists. Reads no longer wait; one message is posted for each waiting
// datagram, the next one after the read that took the previous datagram.
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events)
{
    UdpEndpoint* endpoint = endpointFor(s);
    if (endpoint == nullptr)
        return fail(WSAENOTSOCK);
    if (events != FD_READ)
        return fail(WSAEINVAL);
    // Comes before notifyReads because the reader watches its sockets with Qt notifiers, which
    // depend on Qt's event loop.
    qtApplication();
    // The callback may run on the reading thread, so it only posts, and it captures its values by
    // copy because it outlives this call. Before bind, the endpoint keeps it and passes it to the
    // reader once there is one.
    endpoint->notifyReads([=] { PostMessageA(window, message, s, FD_READ); });
    return 0;
}

char* inet_ntoa(in_addr address)
{
    // One buffer per thread: the next call on the same thread overwrites the text returned before.
    thread_local char text[IPV4_TEXT_SIZE];
    formatIPv4(address.s_addr, text);
    return text;
}

std::uint32_t inet_addr(const char* text)
{
    std::uint32_t address;
    // On failure parseIPv4 leaves address unset, so it is read only after success.
    return parseIPv4(text, &address) ? address : INADDR_NONE;
}

u_short htons(u_short value)
{
    if constexpr (std::endian::native == std::endian::big)
        return value;
    // For 0x1234 the shifts give 0x12 and 0x123400, together 0x123412, and the cast keeps the low
    // 16 bits, 0x3412.
    return static_cast<u_short>((value >> 8) | (value << 8));
}

hostent* gethostbyname(const char* name)
{
    char ownName[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof(ownName);
    // The null check must stay first, as sameHostName reads through name. Only this machine's own
    // name is answered; no resolver is asked.
    if (name == nullptr || !GetComputerNameA(ownName, &size) || !sameHostName(name, ownName)) {
        lastError = WSAHOST_NOT_FOUND;
        return nullptr;
    }
    // Outlives the call because the caller gets a pointer into it, good until the next successful
    // lookup on this thread.
    thread_local LocalHostEntry answer;
    return answer.fill(ownName);
}

} // namespace winsock
