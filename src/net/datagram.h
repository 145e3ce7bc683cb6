// The wire format: one type byte, the sender's computer name with a 0x00, then the payload.
#pragma once

#include <cstdint>

enum DatagramType : std::uint8_t {
    DG_PRESENCE = 0,
    DG_CHAT = 1,
    DG_RING = 2,
    DG_INFO_REQUEST = 12,
    DG_INFO_REPLY = 13,
};

constexpr std::uint16_t UDP_PORT = 6666;
constexpr int RECEIVE_BUFFER_SIZE = 2048;
