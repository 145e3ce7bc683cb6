// Info windows: one per peer name, showing the host report that the peer sent.
#pragma once

#include <cstdint>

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

// An info request or reply from a known host, as the dispatch hands it over. The answer is
// built in the receive buffer, over the request just read.
void answerInfoRequest(std::uint32_t requesterAddress);
void receiveInfoReply(const char* sender, const char* text);
