// Info windows: one per peer name, showing the host report that the peer sent.
#pragma once

#include <cstdint>

#include "hosts/host_name.h"
#include "net/datagram.h"
#include "platform/user_interface.h"
#include "talk/info_asks.h"
#include "talk/window_slots.h"

struct InfoSlot {
    HWND window; // null when the slot is free
    HostName peerName;
};

extern InfoSlot infoSlots[WINDOW_SLOT_COUNT];

// A report arrives in the receive buffer, so a line the size of that buffer holds any line
// of it whole: a peer's report with long lines is shown as sent, not cut.
constexpr int REPORT_LINE_SIZE = RECEIVE_BUFFER_SIZE;

// Receives one item of a report: its index, its text (valid only during the call) and the
// context that the caller of the split passed on.
using ReportItemCallback = void (*)(int index, char* line, void* context);

// Splits a received report into the info window's items: every line becomes one item, in
// order, each tab shown as a space.
void splitReportIntoItems(const char* text, ReportItemCallback addItem, void* context);

int findInfoSlot(const char* name);
void openInfoWindow(const char* name, const char* text);
INT_PTR CALLBACK infoDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool routeToInfoWindows(MSG* message);

// An info request or reply from a known host, as the dispatch hands it over. The answer is
// built in the receive buffer, over the request just read.
void answerInfoRequest(std::uint32_t requesterAddress);
void receiveInfoReply(const char* sender, const char* text);
