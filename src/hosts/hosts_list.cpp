#include "hosts/hosts_list.h"

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "platform/common_controls.h"
#include "platform/user_interface.h"

namespace {

// What the list's border and edge add to the height of its lines, and what the window's frame
// adds to its caption and list.
constexpr int LIST_EDGE_PIXELS = 6;
constexpr int WINDOW_FRAME_PIXELS = 6;

// A host heard last at tick T is kept through tick T + 1 and gone at the sweep of T + 2.
constexpr std::uint32_t EXPIRY_TICKS = 2;

// The list shows one line per host plus its edge; the window adds its small caption and its
// frame. Both keep their widths; the window goes to (left, top).
void sizeToHosts(const RECT& windowRect, int left, int top)
{
    int captionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    int lineHeight = static_cast<int>(SendMessageA(hostsListBox, LB_GETITEMHEIGHT, 0, 0));
    RECT listRect;
    GetWindowRect(hostsListBox, &listRect);
    int listHeight = hostTable.count() * lineHeight + LIST_EDGE_PIXELS;
    MoveWindow(hostsListBox, 0, 0, listRect.right - listRect.left, listHeight, TRUE);
    MoveWindow(hostsWindow, left, top, windowRect.right - windowRect.left,
               listHeight + captionHeight + WINDOW_FRAME_PIXELS, TRUE);
}

void addHostLine(const HostEntry& entry)
{
    SendMessageA(hostsListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name));
}

// Unsigned, so that the difference stays right when the count wraps.
void removeIfSilent(const HostEntry& entry)
{
    if (tickCount - entry.lastSeenTick >= EXPIRY_TICKS)
        hostTable.remove(entry.name);
}

} // namespace

void placeHostsWindow()
{
    RECT windowRect;
    GetWindowRect(hostsWindow, &windowRect);
    sizeToHosts(windowRect, hostWindowX, hostWindowY);
}

void fitHostsWindow()
{
    RECT windowRect;
    GetWindowRect(hostsWindow, &windowRect);
    // Follows the user's moves, so that a save stores where the window stands now.
    hostWindowX = windowRect.left;
    hostWindowY = windowRect.top;
    sizeToHosts(windowRect, windowRect.left, windowRect.top);
}

void refillHostsList()
{
    // Emptying also clears the selection.
    SendMessageA(hostsListBox, LB_RESETCONTENT, 0, 0);
    hostTable.forEach(addHostLine);
    fitHostsWindow();
}

void expireSilentHosts()
{
    int countBefore = hostTable.count();
    hostTable.forEach(removeIfSilent);
    // A sweep that removed nothing leaves the list and its selection alone.
    if (hostTable.count() != countBefore)
        refillHostsList();
}

bool getSelectedHostName(HostName& name)
{
    LRESULT selected = SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0);
    if (selected == LB_ERR)
        return false;
    // LB_GETTEXT copies the whole line, whatever room there is.
    const LRESULT length =
        SendMessageA(hostsListBox, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length == LB_ERR || length >= static_cast<LRESULT>(sizeof name))
        return false;
    SendMessageA(hostsListBox, LB_GETTEXT, static_cast<WPARAM>(selected),
                 reinterpret_cast<LPARAM>(name));
    return true;
}

// The tooltip control belongs to the hosts window and lives as long as it.
void setHostsListTip(const char* text)
{
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                               hostsWindow, nullptr, appInstance, nullptr);
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = hostsWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(hostsListBox);
    tool.lpszText = const_cast<char*>(text);
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}
