// The search by name that serves both window tables: chat slots and info slots begin with
// the window handle and the peer's name.
#pragma once

#include <cstring>

#include "hosts/host_name.h"
#include "platform/user_interface.h"

constexpr int WINDOW_SLOT_COUNT = 64;

template <typename Slot>
int findSlotByName(const Slot (&table)[WINDOW_SLOT_COUNT], const char* name)
{
    for (int slot = 0; slot < WINDOW_SLOT_COUNT; ++slot) {
        if (table[slot].window != nullptr && std::strcmp(table[slot].peerName, name) == 0)
            return slot;
    }
    return -1;
}
