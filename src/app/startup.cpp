#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/program_icon.h"
#include "app/splash_panel.h"
#include "app/tray_icon.h"
#include "hosts/hosts_list.h"
#include "net/network.h"
#include "platform/common_controls.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user_interface.h"
#include "res/resource_ids.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"

namespace {

// The hidden owner of the hosts window and the splash panel; it handles nothing itself.
LRESULT CALLBACK ownerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

ATOM registerOwnerClass()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = ownerWindowProc;
    windowClass.hInstance = appInstance;
    windowClass.lpszClassName = "Quillmere";
    return RegisterClassExA(&windowClass);
}

// The class that the hosts window's dialog template names.
ATOM registerHostsWindowClass()
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = hostsWindowProc;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = appInstance;
    windowClass.hIcon = programIcon();
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "Hosts Window";
    windowClass.hIconSm = programIcon();
    return RegisterClassExA(&windowClass);
}

void createOwnerWindow()
{
    ownerWindow = CreateWindowExA(0, "Quillmere", "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, nullptr,
                                  nullptr, appInstance, nullptr);
}

// Creating it runs its WM_CREATE, which loads the host menu and starts the tick timer.
void createHostsWindow()
{
    hostsWindow = CreateDialogParamA(appInstance, MAKEINTRESOURCEA(IDD_HOSTS_WINDOW), ownerWindow,
                                     nullptr, 0);
    ShowWindow(hostsWindow, SW_HIDE);
    hostsListBox = GetDlgItem(hostsWindow, IDC_LIST);
}

// Chat and info windows see their messages first, so that their dialog keys work.
int runMessageLoop()
{
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) != 0) {
        if (routeToChatWindows(&message))
            continue;
        if (routeToInfoWindows(&message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    GetLocalTime(&startTime);
    appInstance = instance;
    if (!registerOwnerClass())
        return 0;
    createOwnerWindow();
    showSplash();
    setSplashStatus("Initializing controls...");
    InitCommonControls();
    setSplashStatus("Loading preferences...");
    loadPreferences();
    setSplashStatus("Initializing network...");
    // The endpoint has already told the user why.
    if (network.startFailed())
        return 0;
    if (!registerHostsWindowClass())
        return 0;
    setSplashStatus("Creating host window...");
    createHostsWindow();
    clearChatSlots();
    addTrayIcon(hostsWindow);
    CheckMenuItem(trayMenu, IDM_PLAY_WAVE,
                  MF_BYCOMMAND | (playWaveOnRing != 0 ? MF_CHECKED : MF_UNCHECKED));
    buildInterfaceMenu();
    setSplashStatus("Starting net and waiting for hosts...");
    selectInterface(0);
    placeHostsWindow();
    applyHideSetting();
    int exitCode = runMessageLoop();
    // Also destroys the interface submenu, which belongs to the tray menu.
    removeTrayIcon(hostsWindow);
    return exitCode;
}
