// Info windows: one per peer name, showing the host report that the peer sent.
#pragma once

#include "hosts/host_name.h"
#include "platform/user_interface.h"
#include "talk/window_slots.h"

struct InfoSlot {
    HWND window;                 // null when the slot is free
    HostName peerName;
};

extern InfoSlot infoSlots[WINDOW_SLOT_COUNT];

int findInfoSlot(const char* name);
void openInfoWindow(const char* name, const char* text);
INT_PTR CALLBACK infoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool routeToInfoWindows(MSG* message);
