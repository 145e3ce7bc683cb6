/*
 * Turns IPv4 addresses into text and back with the C library, leaving the caller's address
 * untouched when parsing fails.
 */
#include "platform/winsock/ipv4_text.h"

#include <arpa/inet.h>

void formatIPv4(std::uint32_t address, char (&text)[IPV4_TEXT_SIZE])
{
    in_addr value{address};
    inet_ntop(AF_INET, &value, text, sizeof(text));
}

bool parseIPv4(const char* text, std::uint32_t* address)
{
    in_addr value{};
    if (text == nullptr || inet_aton(text, &value) == 0)
        return false;
    *address = value.s_addr;
    return true;
}
