// Chat windows: one per peer name, a nine-line history, an edit box, "S" and "R".
#pragma once

#include <cstdint>

#include "hosts/host_name.h"
#include "platform/user_interface.h"
#include "talk/window_slots.h"

constexpr int CHAT_HISTORY_LIMIT = 9;

struct ChatSlot {
    HWND window; // null when the slot is free
    HostName peerName;
    // Where the window sent last: at first where the host table had the peer when the window
    // opened, then where the table had it at each send.
    std::uint32_t peerAddress;
    std::int32_t lineCount;
    // Whether the history's newest line is the notice that a line could not be sent.
    bool refusalShown;
};

extern ChatSlot chatSlots[WINDOW_SLOT_COUNT];

void clearChatSlots();
int findChatSlot(const char* name);
void openChatWindow(const char* name);
INT_PTR CALLBACK chatDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void appendChatLine(int slot, const char* line);
void showIncomingChatLine(const char* name, const char* text);
bool routeToChatWindows(MSG* message);

// A chat line from a known host other than this one, as the dispatch hands it over.
void receiveChatLine(const char* sender, const char* text);
