// The notification-area icon, the tray menu and the choice of network interface.
#pragma once

#include "platform/user_interface.h"

constexpr UINT TRAY_ICON_ID = 0;
constexpr UINT INTERFACE_MENU_POSITION = 2;

extern HMENU trayMenu;
extern HMENU interfaceMenu;
// Whether the shell took the icon; without one, the hosts window offers the tray menu itself.
extern BOOL trayIconAdded;

BOOL addTrayIcon(HWND window);
// A new notification area holds none of the icons of the one before, nor any that could not
// be added without one: the icon goes in again, with the tray menu it already has.
BOOL addIconAgain(HWND window);
void removeTrayIcon(HWND window);
void buildInterfaceMenu();
void selectInterface(int index);
BOOL notifyIconAdd(HWND window, UINT id, HICON icon, const char* tip);
BOOL notifyIconDelete(HWND window, UINT id);
// A balloon at the icon, which tells without a box that waits for the user.
BOOL notifyIconBalloon(HWND window, UINT id, const char* title, const char* text);
