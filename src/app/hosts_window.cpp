#include "app/hosts_window.h"

#include <cstring>

#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/splash_panel.h"
#include "app/tray_icon.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "net/datagram_dispatch.h"
#include "net/network.h"
#include "res/resource_ids.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"
#include "talk/ring_alert.h"
#include "talk/window_slots.h"

HMENU hostMenu;
UINT_PTR tickTimer;
HostName selectedHost;
std::uint32_t tickCount;

namespace {

// What the shell sends every top-level window when it makes a new notification area: at the
// start of the desktop's session, or of a panel started after the program.
UINT taskbarCreated;

// A flag read from the file may hold any non-zero value; a toggle always ends at 0 or 1, so
// that choosing a checked item once unchecks it.
void toggle(std::int32_t& flag)
{
    flag = flag == 0 ? 1 : 0;
}

void showCheckMark(UINT item, std::int32_t flag)
{
    CheckMenuItem(trayMenu, item, MF_BYCOMMAND | (flag != 0 ? MF_CHECKED : MF_UNCHECKED));
}

// The chosen item comes back to this window as a WM_COMMAND.
void openMenuAtCursor(HMENU menu, UINT alignment)
{
    POINT cursor;
    GetCursorPos(&cursor);
    TrackPopupMenu(menu, alignment, cursor.x, cursor.y, 0, hostsWindow, nullptr);
}

// A click selects the line under the pointer, and the menu opens there. A selection made with
// the keyboard leaves the pointer wherever it rests: the menu opens right under the selected
// line, where the user is looking, and leaves the line's name in view.
POINT hostMenuCorner()
{
    POINT cursor;
    GetCursorPos(&cursor);
    LRESULT selected = SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0);
    RECT line;
    if (selected == LB_ERR ||
        SendMessageA(hostsListBox, LB_GETITEMRECT, static_cast<WPARAM>(selected),
                     reinterpret_cast<LPARAM>(&line)) == LB_ERR)
        return cursor;
    MapWindowPoints(hostsListBox, HWND_DESKTOP, reinterpret_cast<POINT*>(&line), 2);
    if (PtInRect(&line, cursor))
        return cursor;
    return POINT{line.left, line.bottom};
}

void openHostMenu()
{
    // Without a selected line the last selected name stays.
    getSelectedHostName(selectedHost);
    // One's own entry can be asked for its report, but not chatted with or rung.
    UINT state = std::strcmp(network.localName(), selectedHost) == 0 ? MF_GRAYED : MF_ENABLED;
    EnableMenuItem(hostMenu, IDM_CHAT, MF_BYCOMMAND | state);
    EnableMenuItem(hostMenu, IDM_RING, MF_BYCOMMAND | state);
    POINT corner = hostMenuCorner();
    TrackPopupMenu(hostMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, corner.x, corner.y, 0,
                   hostsWindow, nullptr);
}

// The selected host may have expired while the menu was open: then nothing is sent.
bool sendToSelectedHost(int type)
{
    if (!hostTable.contains(selectedHost))
        return false;
    network.sendTo(type, hostTable.addressOf(selectedHost), 0, "");
    return true;
}

void openChatWithSelectedHost()
{
    if (hostTable.contains(selectedHost) && findChatSlot(selectedHost) == -1)
        openChatWindow(selectedHost);
}

void showAbout()
{
    // A panel that is already up keeps its life and its status.
    if (splashPanel != nullptr)
        return;
    showSplash();
    setSplashStatus("Running...");
}

LRESULT onCreate(HWND window)
{
    hostMenu = GetSubMenu(LoadMenuA(appInstance, MAKEINTRESOURCEA(IDR_HOST_MENU)), 0);
    tickTimer = SetTimer(window, TICK_TIMER_ID, TICK_PERIOD_MS, nullptr);
    taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    return 0;
}

// With the icon in place a hidden window can be brought back, so the hide setting that was
// kept from taking effect takes effect now.
LRESULT onTaskbarCreated(HWND window)
{
    addIconAgain(window);
    applyHideSetting();
    return 0;
}

LRESULT onDestroy(HWND window)
{
    KillTimer(window, tickTimer);
    PostQuitMessage(0);
    return 0;
}

// Expiry compares against the count from before this tick's increment, and this tick's own
// presence goes out before it.
LRESULT onTick()
{
    splashTick();
    fitHostsWindow();
    network.broadcast(DG_PRESENCE, 0, "");
    expireSilentHosts();
    ++tickCount;
    return 0;
}

LRESULT onSocketNotify()
{
    if (splashPanel != nullptr)
        setSplashStatus("Running...");
    dispatchDatagram();
    return 0;
}

// Either button opens the menu, as people expect of a notification icon. The icon belongs to
// the shell, so the menu takes the keys and closes at a click elsewhere only when this
// program has the foreground first; the message posted after it lets the next opening stay
// open instead of closing at once.
LRESULT onTrayNotify(LPARAM mouseMessage)
{
    if (mouseMessage != WM_LBUTTONDOWN && mouseMessage != WM_RBUTTONDOWN)
        return 0;
    SetForegroundWindow(hostsWindow);
    // The icon sits at the screen's edge: the menu opens towards the screen's inside.
    openMenuAtCursor(trayMenu, TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON);
    PostMessageA(hostsWindow, WM_NULL, 0, 0);
    return 0;
}

// The Menu key and Shift+F10 open the tray menu at the window, so that the settings and Exit
// are within the keyboard's reach even where an icon would need the mouse. Without a
// notification area there is no icon to click: a right click offers the same menu.
bool onContextMenu(LPARAM position)
{
    const bool fromKeyboard =
        static_cast<short>(LOWORD(position)) == -1 && static_cast<short>(HIWORD(position)) == -1;
    if (fromKeyboard) {
        RECT frame;
        GetWindowRect(hostsWindow, &frame);
        TrackPopupMenu(trayMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, frame.left,
                       frame.top, 0, hostsWindow, nullptr);
        return true;
    }
    if (trayIconAdded)
        return false;
    openMenuAtCursor(trayMenu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON);
    return true;
}

LRESULT onCommand(HWND window, WPARAM wParam)
{
    WORD id = LOWORD(wParam);
    WORD code = HIWORD(wParam);
    if (id >= IDM_INTERFACE_FIRST && id < IDM_INTERFACE_FIRST + network.addressCount) {
        selectInterface(id - IDM_INTERFACE_FIRST);
        return 1;
    }
    switch (id) {
    case IDC_LIST:
        if (code == LBN_SELCHANGE)
            openHostMenu();
        return 1;
    case IDM_PLAY_WAVE:
        toggle(playWaveOnRing);
        showCheckMark(IDM_PLAY_WAVE, playWaveOnRing);
        return 1;
    case IDM_SAVE_PREFS:
        savePreferences();
        return 0;
    case IDM_EXIT:
        // Runs the WM_DESTROY steps at once; the window itself stays until the process ends.
        SendMessageA(window, WM_DESTROY, 0, 0);
        return 1;
    case IDM_HIDE_HOSTS:
        toggle(hideHostsWindow);
        applyHideSetting();
        return 0;
    case IDM_ABOUT:
        showAbout();
        return 0;
    case IDM_RING:
        sendToSelectedHost(DG_RING);
        return 1;
    case IDM_INFO:
        if (sendToSelectedHost(DG_INFO_REQUEST))
            noteInfoAsked(selectedHost);
        return 1;
    case IDM_CHAT:
        openChatWithSelectedHost();
        return 1;
    default:
        return 0;
    }
}

} // namespace

LRESULT CALLBACK hostsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (taskbarCreated != 0 && message == taskbarCreated)
        return onTaskbarCreated(window);
    switch (message) {
    case WM_CREATE:
        return onCreate(window);
    case WM_DESTROY:
        return onDestroy(window);
    case WM_TIMER:
        return onTick();
    case WM_SOCKET_NOTIFY:
        return onSocketNotify();
    case WM_RING_ALERT_ENDED:
        ringAlertThreadEnded(wParam);
        return 0;
    case WM_TRAY_NOTIFY:
        return onTrayNotify(lParam);
    case WM_COMMAND:
        return onCommand(window, wParam);
    case WM_CONTEXTMENU:
        if (onContextMenu(lParam))
            return 0;
        [[fallthrough]];
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void applyHideSetting()
{
    showCheckMark(IDM_HIDE_HOSTS, hideHostsWindow);
    // Without a tray icon a hidden window would leave nothing to bring it back or to exit.
    bool hide = hideHostsWindow != 0 && trayIconAdded;
    ShowWindow(hostsWindow, hide ? SW_HIDE : SW_SHOW);
}

// A ring comes while the user may be typing a chat line: a window activated now would take the
// rest of the line into the hosts list. It comes as a window that the network opens does.
void bringBackHostsWindow()
{
    hideHostsWindow = 0;
    showCheckMark(IDM_HIDE_HOSTS, hideHostsWindow);
    showSlotWindow(hostsWindow, Opener::NETWORK);
}
