// Windows Sockets 1.1, the subset the network endpoint calls. These are the program's own
// declarations: no file that includes this header includes the system's socket headers. They
// live in a namespace of their own, so that the C library's structures of the same names
// (sockaddr_in, in_addr, hostent), which the stand-in's other files use, are different types
// rather than two definitions of one.
#pragma once

#include "platform/win_types.h"

namespace winsock {

// Winsock's u_long is 32 bits wide; the C library's u_long (64 bits here) would clash with that
// name in every file that also includes a standard header, so 32-bit fields say std::uint32_t.
using u_char = std::uint8_t;
using u_short = std::uint16_t;
using SOCKET = UINT_PTR;

constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_DGRAM = 2;
constexpr int SOL_SOCKET = 0xffff;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_BROADCAST = 0x0020;
constexpr long FD_READ = 0x01;
constexpr std::uint32_t INADDR_ANY = 0x00000000;
constexpr std::uint32_t INADDR_BROADCAST = 0xffffffff;
constexpr std::uint32_t INADDR_NONE = 0xffffffff;

constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEMSGSIZE = 10040;

struct in_addr {
    std::uint32_t s_addr;
};

struct sockaddr {
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in {
    short sin_family;
    u_short sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
SOCKET socket(int family, int type, int protocol);
int setsockopt(SOCKET s, int level, int option, const char* value, int valueLength);
int bind(SOCKET s, const sockaddr* address, int addressLength);
int closesocket(SOCKET s);
int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength);
int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
int WSAAsyncSelect(SOCKET s, HWND window, UINT message, long events);
char* inet_ntoa(in_addr address);
std::uint32_t inet_addr(const char* text);
u_short htons(u_short value);
// The own-name lookup: for the local computer name, the IPv4 addresses of the interfaces that
// are up, loopback excluded, in the kernel's interface order.
hostent* gethostbyname(const char* name);

} // namespace winsock

using namespace winsock;
