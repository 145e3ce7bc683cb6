#include "net/network.h"

#include <cstring>

#include "hosts/host_table.h"
#include "net/datagram.h"
#include "platform/kernel.h"
#include "platform/user_interface.h"
#include "res/resource_ids.h"

// The process frame constructs the endpoint first and then empties the host table. C++ orders the
// construction of process-wide objects only within one file, so both are defined here, in that
// order (and destroyed in the reverse one).
Network network;
HostTable hostTable;

namespace {

const char INITIALIZATION_ERROR_TITLE[] = "Initialization Error";

void showInitializationError(const char* text)
{
    MessageBoxA(nullptr, text, INITIALIZATION_ERROR_TITLE, MB_OK | MB_ICONERROR);
}

sockaddr_in portAddress(std::uint32_t address)
{
    sockaddr_in socketAddress = {};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(UDP_PORT);
    socketAddress.sin_addr.s_addr = address;
    return socketAddress;
}

void sendDatagram(SOCKET udpSocket, const char* datagram, std::uint32_t length,
                  std::uint32_t address)
{
    sockaddr_in destination = portAddress(address);
    sendto(udpSocket, datagram, static_cast<int>(length), 0,
           reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
}

void setBroadcastPermission(SOCKET udpSocket, int on)
{
    setsockopt(udpSocket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof(on));
}

} // namespace

Network::Network()
    : wsaData(), udpSocket(INVALID_SOCKET), computerName(), computerNameLength(0),
      startFailedFlag(0), addresses(), addressCount(0)
{
    if (WSAStartup(SOCKET_LAYER_VERSION, &wsaData) != 0) {
        showInitializationError("WSAStartup failed!");
        startFailedFlag = 1;
        return;
    }
    computerNameLength = sizeof(computerName);
    // Without a name the datagrams carry an empty one; the length must agree with it, since the
    // payload is placed by the length.
    if (!GetComputerNameA(computerName, &computerNameLength)) {
        computerName[0] = '\0';
        computerNameLength = 0;
    }
    hostent* localHost = gethostbyname(computerName);
    if (localHost == nullptr)
        return;
    for (char** entry = localHost->h_addr_list; *entry && addressCount < MAX_LOCAL_ADDRESSES;
         ++entry) {
        in_addr address;
        std::memcpy(&address.s_addr, *entry, sizeof(address.s_addr));
        std::strncpy(addresses[addressCount], inet_ntoa(address),
                     sizeof(addresses[addressCount]) - 1);
        ++addressCount;
    }
}

Network::~Network()
{
    if (udpSocket != INVALID_SOCKET)
        closesocket(udpSocket);
    WSACleanup();
}

int Network::startFailed() const
{
    return startFailedFlag;
}

const char* Network::localName() const
{
    return computerName;
}

// The previous socket is closed before the new one exists: after a failure the instance has no
// working socket until a later bind succeeds.
int Network::bindToInterface(int index)
{
    if (index < 0 || index >= addressCount)
        return 0;
    if (udpSocket != INVALID_SOCKET)
        closesocket(udpSocket);
    udpSocket = socket(AF_INET, SOCK_DGRAM, 0);
    if (udpSocket == INVALID_SOCKET) {
        showInitializationError("Socket creation failed!");
        return 0;
    }
    int reuse = 1;
    setsockopt(udpSocket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
               sizeof(reuse));
    sockaddr_in local = portAddress(inet_addr(addresses[index]));
    if (bind(udpSocket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == SOCKET_ERROR) {
        showInitializationError("Socket binding failed!");
        return 0;
    }
    return 1;
}

int Network::enableReadNotifications(HWND window)
{
    return WSAAsyncSelect(udpSocket, window, WM_SOCKET_NOTIFY, FD_READ);
}

void Network::sendTo(int type, std::uint32_t address, std::uint32_t payloadLength,
                     const void* payload)
{
    std::uint32_t length;
    char* datagram = buildDatagram(type, payloadLength, payload, &length);
    sendDatagram(udpSocket, datagram, length, address);
    delete[] datagram;
}

// The broadcast permission is on for this one send only, so that no later send to one host
// goes out with it.
void Network::broadcast(int type, std::uint32_t payloadLength, const void* payload)
{
    std::uint32_t length;
    char* datagram = buildDatagram(type, payloadLength, payload, &length);
    setBroadcastPermission(udpSocket, 1);
    sendDatagram(udpSocket, datagram, length, INADDR_BROADCAST);
    setBroadcastPermission(udpSocket, 0);
    delete[] datagram;
}

void Network::receive(std::uint32_t* senderAddress, std::int32_t* length, char* buffer)
{
    sockaddr_in source = {};
    int sourceLength = sizeof(source);
    *length = recvfrom(udpSocket, buffer, RECEIVE_BUFFER_SIZE, 0,
                       reinterpret_cast<sockaddr*>(&source), &sourceLength);
    *senderAddress = source.sin_addr.s_addr;
}

// Type byte, the name with its 0x00, then the payload placed by the name's stored length.
char* Network::buildDatagram(int type, std::uint32_t payloadLength, const void* payload,
                             std::uint32_t* totalLength) const
{
    // Counted in size_t, so that no payload length can wrap the buffer's size.
    std::size_t length = std::size_t{computerNameLength} + payloadLength + 2;
    char* datagram = new char[length];
    datagram[0] = static_cast<char>(type & 0xff);
    std::memcpy(datagram + 1, computerName, computerNameLength + 1);
    if (payloadLength != 0)
        std::memcpy(datagram + computerNameLength + 2, payload, payloadLength);
    *totalLength = static_cast<std::uint32_t>(length);
    return datagram;
}
