// The hosts this copy has lately asked for their report. Only their replies open an info
// window: a report that nobody asked for is another machine's text put on the screen.
#pragma once

#include "platform/win_types.h"

// How long a reply is awaited after the request went out. The LAN answers within
// milliseconds; this leaves room for a peer that is busy, and no more.
constexpr DWORD INFO_REPLY_WAIT_MS = 10000;

void noteInfoAsked(const char* name);
// True when name was asked within the last INFO_REPLY_WAIT_MS. Each ask lets one reply through:
// it is used up by the reply that this takes.
bool takeInfoAsk(const char* name);
