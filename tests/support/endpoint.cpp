#include "support/endpoint.h"

#include <new>

#include "net/network.h"

namespace endpoint {

void reconstruct()
{
    network.~Network();
    ::new (&network) Network();
}

void forgetAddresses()
{
    network.addressCount = 0;
}

const char* localName()
{
    return network.localName();
}

int addressCount()
{
    return network.addressCount;
}

std::uint32_t addressValue(const char* text)
{
    return inet_addr(text);
}

const char* addressText(std::uint32_t value)
{
    return inet_ntoa(in_addr{value});
}

}
