// The machine's own IPv4 addresses, as the kernel lists its interfaces. Internal to the socket
// stand-in; addresses are in network byte order.
#pragma once

#include <cstdint>
#include <vector>

// The addresses of the interfaces that are up, loopback excluded, in the kernel's order.
std::vector<std::uint32_t> localIPv4Addresses();

// The index of the interface that holds address, or 0 when none does.
unsigned interfaceIndexOf(std::uint32_t address);

// The broadcast address of the subnet of address on the interface that holds it (198.18.0.255
// for 198.18.0.1/24), or 0 where there is none (a point-to-point link, a /31 or /32: only the
// limited broadcast remains).
std::uint32_t subnetBroadcastOf(std::uint32_t address);
