#include "app/tray_icon.h"

#include "app/process_handles.h"
#include "hosts/hosts_list.h"
#include "net/network.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "res/resource_ids.h"

constexpr char NO_NETWORK_TIP[] =
    "No network: this computer has no network address, so no other machine can be heard.";

HMENU trayMenu;
HMENU interfaceMenu;
BOOL trayIconAdded;

namespace {

// What both requests name the icon by: its window and identifier.
NOTIFYICONDATAA iconRecord(HWND window, UINT id)
{
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = id;
    return data;
}

} // namespace

BOOL addTrayIcon(HWND window)
{
    trayMenu = GetSubMenu(LoadMenuA(appInstance, MAKEINTRESOURCEA(IDR_TRAY_MENU)), 0);
    return addIconAgain(window);
}

BOOL addIconAgain(HWND window)
{
    HICON icon = LoadIconA(appInstance, MAKEINTRESOURCEA(IDI_APP_ICON));
    trayIconAdded = notifyIconAdd(window, TRAY_ICON_ID, icon, "Quillmere II");
    return trayIconAdded;
}

void removeTrayIcon(HWND window)
{
    notifyIconDelete(window, TRAY_ICON_ID);
    // The interface submenu was inserted into the tray menu and goes with it.
    DestroyMenu(trayMenu);
}

BOOL notifyIconAdd(HWND window, UINT id, HICON icon, const char* tip)
{
    NOTIFYICONDATAA data = iconRecord(window, id);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = WM_TRAY_NOTIFY;
    data.hIcon = icon;
    lstrcpynA(data.szTip, tip, sizeof(data.szTip));
    BOOL result = Shell_NotifyIconA(NIM_ADD, &data);
    // The shell keeps its own copy of the picture.
    if (icon != nullptr)
        DestroyIcon(icon);
    return result;
}

BOOL notifyIconDelete(HWND window, UINT id)
{
    NOTIFYICONDATAA data = iconRecord(window, id);
    return Shell_NotifyIconA(NIM_DELETE, &data);
}

BOOL notifyIconBalloon(HWND window, UINT id, const char* title, const char* text)
{
    NOTIFYICONDATAA data = iconRecord(window, id);
    data.uFlags = NIF_INFO;
    lstrcpynA(data.szInfoTitle, title, sizeof(data.szInfoTitle));
    lstrcpynA(data.szInfo, text, sizeof(data.szInfo));
    data.dwInfoFlags = NIIF_WARNING;
    return Shell_NotifyIconA(NIM_MODIFY, &data);
}

void buildInterfaceMenu()
{
    interfaceMenu = CreatePopupMenu();
    for (int i = 0; i < network.addressCount; ++i)
        InsertMenuA(interfaceMenu, i, MF_BYPOSITION | MF_STRING, IDM_INTERFACE_FIRST + i,
                    network.addresses[i]);
    // Without any address there is nothing to choose and nobody to hear: the submenu and the
    // hosts list say why, rather than stay empty.
    if (network.addressCount == 0) {
        InsertMenuA(interfaceMenu, 0, MF_BYPOSITION | MF_STRING | MF_GRAYED, IDM_INTERFACE_FIRST,
                    "No network");
        setHostsListTip(NO_NETWORK_TIP);
    }
    InsertMenuA(trayMenu, INTERFACE_MENU_POSITION, MF_BYPOSITION | MF_POPUP,
                reinterpret_cast<UINT_PTR>(interfaceMenu), "Network Interface");
}

void selectInterface(int index)
{
    network.bindToInterface(index);
    network.enableReadNotifications(hostsWindow);
    // The mark follows the choice even when the binding failed, so the user sees which
    // address was tried last. Without an address the submenu's one item is no address.
    if (network.addressCount == 0)
        return;
    CheckMenuRadioItem(interfaceMenu, 0, static_cast<UINT>(network.addressCount - 1),
                       static_cast<UINT>(index), MF_BYPOSITION);
}
