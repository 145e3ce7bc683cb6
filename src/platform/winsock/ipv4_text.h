// Dotted-decimal text of IPv4 addresses (network byte order). Internal to the socket stand-in.
#pragma once

#include <cstdint>

constexpr int IPV4_TEXT_SIZE = 16;

void formatIPv4(std::uint32_t address, char (&text)[IPV4_TEXT_SIZE]);

// Accepts what the C library's inet_aton accepts (one to four parts, decimal, octal or hex), as
// Winsock's inet_addr does; false for anything else.
bool parseIPv4(const char* text, std::uint32_t* address);
