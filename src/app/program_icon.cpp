/*
 * Loads the icon at the first request and gives a window the same handle for both sizes.
 */
#include "app/program_icon.h"

#include "app/process_handles.h"
#include "res/resource_ids.h"

HICON programIcon()
{
    static HICON icon = nullptr;
    // A failed load leaves null, so the next call tries again.
    if (icon == nullptr)
        icon = LoadIconA(appInstance, MAKEINTRESOURCEA(IDI_APP_ICON));
    return icon;
}

void giveProgramIcon(HWND window)
{
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(programIcon()));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(programIcon()));
}
