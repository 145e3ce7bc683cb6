// The one UDP endpoint of the process: socket layer, local name and addresses, binding,
// sending, broadcasting and reading.
#pragma once

#include <cstdint>

#include "hosts/host_name.h"
#include "platform/sockets.h"

constexpr int MAX_LOCAL_ADDRESSES = 16;
constexpr int ADDRESS_TEXT_SIZE = 16;
constexpr WORD SOCKET_LAYER_VERSION = 0x0101;

class Network {
    WSADATA wsaData;
    SOCKET udpSocket;
    HostName computerName;
    DWORD computerNameLength;
    std::int32_t startFailedFlag;

public:
    // Read directly by the tray menu; filled once, at construction, in lookup order.
    char addresses[MAX_LOCAL_ADDRESSES][ADDRESS_TEXT_SIZE];
    std::int8_t addressCount;

    Network();  // startup
    ~Network(); // shutdown
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    int startFailed() const;
    const char* localName() const;
    int bindToInterface(int index);
    int enableReadNotifications(HWND window);
    void sendTo(int type, std::uint32_t address, std::uint32_t payloadLength, const void* payload);
    void broadcast(int type, std::uint32_t payloadLength, const void* payload);
    void receive(std::uint32_t* senderAddress, std::int32_t* length, char* buffer);

    // A new buffer of exactly the datagram's length, owned by the caller; only the two
    // sends use it (public so that its layout can be checked byte by byte).
    char* buildDatagram(int type, std::uint32_t payloadLength, const void* payload,
                        std::uint32_t* totalLength) const;
};

// The one endpoint of the process, constructed before the main entry and destroyed after it.
extern Network network;
