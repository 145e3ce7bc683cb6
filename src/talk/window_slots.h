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

// A new window takes the lowest-numbered free slot; -1 when all are in use.
template <typename Slot>
int findFreeSlot(const Slot (&table)[WINDOW_SLOT_COUNT])
{
    for (int slot = 0; slot < WINDOW_SLOT_COUNT; ++slot) {
        if (table[slot].window == nullptr)
            return slot;
    }
    return -1;
}

// Offers a message to the dialog handling of each open window of a table, lowest slot first;
// true as soon as one of them takes it.
template <typename Slot>
bool routeToSlotWindows(const Slot (&table)[WINDOW_SLOT_COUNT], MSG* message)
{
    for (int slot = 0; slot < WINDOW_SLOT_COUNT; ++slot) {
        if (table[slot].window != nullptr && IsDialogMessageA(table[slot].window, message))
            return true;
    }
    return false;
}

// Creates a chat or info window from its template, owned by the hosts window, titled by
// titleFormat with the peer's name and holding its slot number, still hidden; null when the
// dialog cannot be made.
HWND createSlotWindow(WORD templateId, DLGPROC dialogProc, const char* titleFormat,
                      const char* peerName, int slot);

// Who a window comes up for.
enum class Opener { USER, NETWORK };

// A window the user opened takes the keyboard. One that the network opened leaves it where
// it is, so that a line being typed for one peer never goes on in another peer's window, and
// flashes until the user turns to it.
void showSlotWindow(HWND window, Opener opener);
