// The program's network endpoint as tests reach it. The endpoint's own header declares the
// socket layer under its Windows names, which clash with the system's headers that the
// standard library and the test frameworks bring in; this one declares nothing of them, and
// its implementation includes nothing else.
#pragma once

#include <cstdint>

namespace endpoint {

// Constructs the endpoint again, in the namespaces the calling thread is in now.
void reconstruct();
// Empties its address list, so that no socket is ever made.
void forgetAddresses();
const char* localName();
int addressCount();
// A dotted-decimal address as the endpoint and the host table hold it, in network order.
std::uint32_t addressValue(const char* text);
// Valid until the next call.
const char* addressText(std::uint32_t value);

}
