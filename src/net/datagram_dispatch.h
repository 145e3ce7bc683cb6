// The reader of the network: one datagram per socket notification, routed by its type.
#pragma once

#include <cstdint>

#include "net/datagram.h"

extern char receiveBuffer[RECEIVE_BUFFER_SIZE];
extern std::uint32_t senderAddress;
extern std::int32_t receivedLength;
extern bool senderKnown;

void dispatchDatagram();
