#include "talk/info_asks.h"

#include <cstring>

#include "hosts/host_name.h"
#include "platform/kernel.h"
#include "talk/window_slots.h"

namespace {

struct InfoAsk {
    HostName host; // empty when the entry is free
    DWORD askedAt; // GetTickCount when the request went out
};

// One entry per info window that could open.
InfoAsk infoAsks[WINDOW_SLOT_COUNT];

// Tick counts wrap: an age is the difference of two counts, never a comparison of them.
DWORD ageOf(const InfoAsk& ask, DWORD now)
{
    return now - ask.askedAt;
}

int findAsk(const char* name)
{
    for (int entry = 0; entry < WINDOW_SLOT_COUNT; ++entry) {
        if (infoAsks[entry].host[0] != '\0' && std::strcmp(infoAsks[entry].host, name) == 0)
            return entry;
    }
    return -1;
}

// A free entry, else the oldest ask: an ask older than the wait is worth nothing, and with
// every entry in the wait the oldest is the one whose reply is least likely still to come.
int entryForNewAsk(DWORD now)
{
    int oldest = 0;
    for (int entry = 0; entry < WINDOW_SLOT_COUNT; ++entry) {
        if (infoAsks[entry].host[0] == '\0')
            return entry;
        if (ageOf(infoAsks[entry], now) > ageOf(infoAsks[oldest], now))
            oldest = entry;
    }
    return oldest;
}

} // namespace

void noteInfoAsked(const char* name)
{
    const DWORD now = GetTickCount();
    int entry = findAsk(name);
    if (entry == -1) {
        entry = entryForNewAsk(now);
        lstrcpynA(infoAsks[entry].host, name, sizeof infoAsks[entry].host);
    }
    infoAsks[entry].askedAt = now;
}

bool takeInfoAsk(const char* name)
{
    int entry = findAsk(name);
    if (entry == -1)
        return false;
    infoAsks[entry].host[0] = '\0';
    return ageOf(infoAsks[entry], GetTickCount()) < INFO_REPLY_WAIT_MS;
}
