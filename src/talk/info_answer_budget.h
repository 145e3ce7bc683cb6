// How many info requests are answered. A request is 8 bytes and its reply some 80, sent to
// whatever source address the request carries: answered without limit, every copy of the
// program would be an amplifier that anyone can aim at any machine with forged requests.
#pragma once

#include <cstdint>

// A user asks by hand, once a second at the most; four a second also serve a few copies that
// share one address, and a peer asking again for a lost reply.
constexpr int INFO_ANSWERS_PER_ADDRESS_PER_SECOND = 4;
// Half of a full host table (64 hosts) asking in the same second is more than a LAN of people
// ever does; it keeps what one copy sends in reply to a flood to about 5 KB a second.
constexpr int INFO_ANSWERS_PER_SECOND = 32;

// True when a request from this address may be answered now; the answer is then counted.
bool takeInfoAnswer(std::uint32_t requesterAddress);
