#include "talk/chat_windows.h"

#include <cstdio>
#include <cstring>

#include "hosts/host_table.h"
#include "net/datagram.h"
#include "net/network.h"
#include "platform/kernel.h"
#include "platform/sockets.h"
#include "res/resource_ids.h"
#include "talk/screen_reader_notice.h"

ChatSlot chatSlots[WINDOW_SLOT_COUNT];

namespace {

constexpr int PREFIX_CHARACTERS = 3;
constexpr int TYPED_TEXT_SIZE = 128;

// A history line holds the writer's prefix and ">" (together never longer than a whole
// name with its terminator) and the text whole: a received text is at most what the receive
// buffer holds, terminator included, so no line is ever cut.
constexpr int CHAT_LINE_SIZE = HOST_NAME_SIZE + RECEIVE_BUFFER_SIZE;
// The spoken line names the writer whole and puts ": " between name and text: one byte more
// than the shown line at most.
constexpr int SPOKEN_LINE_SIZE = CHAT_LINE_SIZE + 1;

// The number of bytes of the writer's first three characters.
int prefixLength(const char* name)
{
    const char* end = name;
    for (int characters = 0; characters < PREFIX_CHARACTERS; ++characters)
        end = CharNextA(end);
    return static_cast<int>(end - name);
}

void appendWrittenLine(int slot, const char* writer, const char* text)
{
    char line[CHAT_LINE_SIZE];
    std::snprintf(line, sizeof line, "%.*s>%s", prefixLength(writer), writer, text);
    appendChatLine(slot, line);
}

// A hidden chat window in the lowest free slot; null when none is free.
HWND makeChatWindow(const char* name)
{
    int slot = findFreeSlot(chatSlots);
    if (slot == -1)
        return nullptr;
    ChatSlot& chat = chatSlots[slot];
    lstrcpynA(chat.peerName, name, sizeof chat.peerName);
    chat.peerAddress = hostTable.addressOf(name);
    chat.lineCount = 0;
    chat.refusalShown = false;
    chat.window = createSlotWindow(IDD_CHAT_WINDOW, chatDialogProc, "Chat Window (%s)", name, slot);
    return chat.window;
}

void closeChatWindow(int slot)
{
    HWND window = chatSlots[slot].window;
    chatSlots[slot].window = nullptr;
    DestroyWindow(window);
}

void focusEditBox(HWND window)
{
    SetFocus(GetDlgItem(window, IDC_CHAT_EDIT));
}

// A peer that has left the table cannot be reached: the window, its history and the typed
// line stay, and the history says why nothing went out, so that the line can be sent again
// once the peer is back. Pressing again says nothing new: the notice stands once, as the
// newest line, until something else is written there.
void refuseUnreachablePeer(int slot)
{
    ChatSlot& chat = chatSlots[slot];
    if (chat.refusalShown)
        return;
    char notice[CHAT_LINE_SIZE];
    std::snprintf(notice, sizeof notice, "Not sent: %s is not on the network.", chat.peerName);
    appendChatLine(slot, notice);
    chat.refusalShown = true;
    tellScreenReader(notice);
}

// A listed peer is reached where the host table has it now: a peer that came back at a new
// address (a new lease, cable for Wi-Fi) gets its lines there. The history says so in one
// line, so that an address taken over by another machine's forged presence is seen as well.
void followListedPeer(int slot)
{
    ChatSlot& chat = chatSlots[slot];
    if (!hostTable.contains(chat.peerName))
        return;
    std::uint32_t now = hostTable.addressOf(chat.peerName);
    if (now == chat.peerAddress)
        return;
    chat.peerAddress = now;
    in_addr address{};
    address.s_addr = now;
    char notice[CHAT_LINE_SIZE];
    std::snprintf(notice, sizeof notice, "%s is now at %s", chat.peerName, inet_ntoa(address));
    appendChatLine(slot, notice);
}

// "S" or Enter: the typed line goes to the peer as long as the peer is still known.
void sendTypedLine(HWND window, int slot)
{
    char text[TYPED_TEXT_SIZE] = "";
    GetDlgItemTextA(window, IDC_CHAT_EDIT, text, sizeof text);
    focusEditBox(window);

    const ChatSlot& chat = chatSlots[slot];
    if (!hostTable.contains(chat.peerName)) {
        refuseUnreachablePeer(slot);
        return;
    }
    followListedPeer(slot);
    SetDlgItemTextA(window, IDC_CHAT_EDIT, "");
    appendWrittenLine(slot, network.localName(), text);
    network.sendTo(DG_CHAT, chat.peerAddress, static_cast<std::uint32_t>(std::strlen(text)), text);
}

// "R" rings the peer where it is while it is listed, and where the window sent last when it
// is not: a ring asks for nothing that could be lost.
void ringPeer(HWND window, int slot)
{
    focusEditBox(window);
    followListedPeer(slot);
    network.sendTo(DG_RING, chatSlots[slot].peerAddress, 0, "");
}

} // namespace

void clearChatSlots()
{
    for (ChatSlot& slot : chatSlots)
        slot.window = nullptr;
}

int findChatSlot(const char* name)
{
    return findSlotByName(chatSlots, name);
}

void openChatWindow(const char* name)
{
    showSlotWindow(makeChatWindow(name), Opener::USER);
}

INT_PTR CALLBACK chatDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    int slot = static_cast<int>(GetWindowLongPtrA(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        // The edit box takes no more than one line carries, so nothing typed is cut unseen.
        SendDlgItemMessageA(window, IDC_CHAT_EDIT, EM_LIMITTEXT, TYPED_TEXT_SIZE - 1, 0);
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;

    switch (LOWORD(wParam)) {
    case IDOK:
        sendTypedLine(window, slot);
        return TRUE;
    case IDCANCEL:
        closeChatWindow(slot);
        return TRUE;
    case IDC_RING_BUTTON:
        ringPeer(window, slot);
        return TRUE;
    default:
        return FALSE;
    }
}

void appendChatLine(int slot, const char* line)
{
    ChatSlot& chat = chatSlots[slot];
    chat.refusalShown = false;
    if (chat.lineCount < CHAT_HISTORY_LIMIT)
        ++chat.lineCount;
    else
        SendDlgItemMessageA(chat.window, IDC_LIST, LB_DELETESTRING, 0, 0);
    SendDlgItemMessageA(chat.window, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

// A screen reader reads each line that arrives, as a sighted user sees it appear, with the
// writer's whole name: three letters and ">" are for the eye.
void showIncomingChatLine(const char* name, const char* text)
{
    int slot = findChatSlot(name);
    if (slot == -1)
        return;
    appendWrittenLine(slot, name, text);
    char spoken[SPOKEN_LINE_SIZE];
    std::snprintf(spoken, sizeof spoken, "%s: %s", name, text);
    tellScreenReader(spoken);
}

bool routeToChatWindows(MSG* message)
{
    return routeToSlotWindows(chatSlots, message);
}

void receiveChatLine(const char* sender, const char* text)
{
    HWND opened = findChatSlot(sender) == -1 ? makeChatWindow(sender) : nullptr;
    showIncomingChatLine(sender, text);
    showSlotWindow(opened, Opener::NETWORK);
}
