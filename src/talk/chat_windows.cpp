#include "talk/chat_windows.h"

#include <cstdio>
#include <cstring>

#include "hosts/host_table.h"
#include "net/datagram.h"
#include "net/network.h"
#include "platform/kernel.h"
#include "res/resource_ids.h"

ChatSlot chatSlots[WINDOW_SLOT_COUNT];

namespace {

constexpr int PREFIX_CHARACTERS = 3;
constexpr int TYPED_TEXT_SIZE = 128;

// A history line holds the writer's prefix and ">" (together never longer than a whole
// name with its terminator) and the text whole: a received text is at most what the receive
// buffer holds, terminator included, so no line is ever cut.
constexpr int CHAT_LINE_SIZE = HOST_NAME_SIZE + RECEIVE_BUFFER_SIZE;

// The length of the UTF-8 sequence that starts at text, or 0 when no valid one starts there
// (a stray continuation byte, an overlong form, a surrogate, a value beyond U+10FFFF).
int utf8SequenceLength(const unsigned char* text)
{
    unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    int length = lead >= 0xC2 && lead < 0xE0 ? 2
        : lead >= 0xE0 && lead < 0xF0        ? 3
        : lead >= 0xF0 && lead < 0xF5        ? 4
                                             : 0;
    if (length == 0)
        return 0;
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (text[1] < low || text[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

bool isValidUtf8(const unsigned char* text)
{
    for (int sequence = 0; *text != '\0'; text += sequence) {
        sequence = utf8SequenceLength(text);
        if (sequence == 0)
            return false;
    }
    return true;
}

// The number of bytes of the writer's first three characters. Our own names are UTF-8, so
// a prefix holds whole characters; a name that is not valid UTF-8 came from a Windows peer,
// whose code page has one byte per character.
int prefixLength(const char* name)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    bool utf8 = isValidUtf8(bytes);
    int length = 0;
    for (int characters = 0; characters < PREFIX_CHARACTERS && bytes[length] != '\0'; ++characters)
        length += utf8 ? utf8SequenceLength(bytes + length) : 1;
    return length;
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

// "S" or Enter: the typed line goes to the peer as long as the peer is still known; a peer
// that has left the table closes the window, and the text is lost with it.
void sendTypedLine(HWND window, int slot)
{
    char text[TYPED_TEXT_SIZE] = "";
    GetDlgItemTextA(window, IDC_CHAT_EDIT, text, sizeof text);
    SetDlgItemTextA(window, IDC_CHAT_EDIT, "");
    focusEditBox(window);

    const ChatSlot& chat = chatSlots[slot];
    if (!hostTable.contains(chat.peerName)) {
        closeChatWindow(slot);
        return;
    }
    appendWrittenLine(slot, network.localName(), text);
    network.sendTo(DG_CHAT, chat.peerAddress, static_cast<std::uint32_t>(std::strlen(text)), text);
}

// "R" rings the address recorded when the window opened, whether or not the peer is still
// in the table.
void ringPeer(HWND window, int slot)
{
    focusEditBox(window);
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
    int slot = GetWindowLongA(window, DWL_USER);
    if (message == WM_INITDIALOG)
        return TRUE;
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
    if (chat.lineCount < CHAT_HISTORY_LIMIT)
        ++chat.lineCount;
    else
        SendDlgItemMessageA(chat.window, IDC_LIST, LB_DELETESTRING, 0, 0);
    SendDlgItemMessageA(chat.window, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

void showIncomingChatLine(const char* name, const char* text)
{
    int slot = findChatSlot(name);
    if (slot == -1)
        return;
    appendWrittenLine(slot, name, text);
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
