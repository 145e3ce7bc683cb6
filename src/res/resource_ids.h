// Every resource number and every command, control, timer and message identifier that more
// than one part of the program uses.
#pragma once

#include "platform/user_interface.h"

// Resources.
constexpr WORD IDR_HOST_MENU = 1;
constexpr WORD IDR_TRAY_MENU = 2;
constexpr WORD IDD_HOSTS_WINDOW = 1;
constexpr WORD IDD_CHAT_WINDOW = 2;
constexpr WORD IDD_INFO_WINDOW = 3;
constexpr WORD IDD_SPLASH_PANEL = 4;
constexpr WORD IDI_APP_ICON = 1;

// Controls (IDOK and IDCANCEL are the standard ones).
constexpr int IDC_RING_BUTTON = 100;
constexpr int IDC_LIST = 101;
constexpr int IDC_CHAT_EDIT = 102;
constexpr int IDC_SPLASH_STATUS = 254;
constexpr int IDC_SPLASH_INFO = 598;

// Commands. They travel as the low 16 bits of WM_COMMAND's wParam and compare unsigned:
// four of them lie above 32767.
constexpr WORD IDM_PLAY_WAVE = 300;
constexpr WORD IDM_SAVE_PREFS = 301;
constexpr WORD IDM_EXIT = 302;
constexpr WORD IDM_HIDE_HOSTS = 303;
constexpr WORD IDM_INTERFACE_FIRST = 1000;
constexpr WORD IDM_ABOUT = 51682;
constexpr WORD IDM_RING = 51683;
constexpr WORD IDM_INFO = 51685;
constexpr WORD IDM_CHAT = 51948;

// The tick timer and the private window messages.
constexpr UINT_PTR TICK_TIMER_ID = 21;
constexpr UINT TICK_PERIOD_MS = 3000;
constexpr UINT WM_SOCKET_NOTIFY = WM_USER + 666;
// A thread of a ring alert has ended: wParam is the alert's number.
constexpr UINT WM_RING_ALERT_ENDED = WM_USER + 667;
constexpr UINT WM_TRAY_NOTIFY = WM_USER + 999;
