/*
 * Creates a slot's dialog and shows it in two separate calls, so that the caller can fill the
 * window before it is painted.
 */
#include "talk/window_slots.h"

#include <cstdio>

#include "app/process_handles.h"
#include "app/program_icon.h"

namespace {

constexpr int TITLE_SIZE = 80;

} // namespace

// The slot number is stored only once the window exists: the messages of its creation need
// no slot.
HWND createSlotWindow(WORD templateId, DLGPROC dialogProc, const char* titleFormat,
                      const char* peerName, int slot)
{
    HWND window =
        CreateDialogParamA(appInstance, MAKEINTRESOURCEA(templateId), hostsWindow, dialogProc, 0);
    if (window == nullptr)
        return nullptr;
    char title[TITLE_SIZE];
    // A title over 79 characters is cut, still with its terminating null.
    std::snprintf(title, sizeof title, titleFormat, peerName);
    SetWindowTextA(window, title);
    giveProgramIcon(window);
    // Until this call DWLP_USER reads 0, which looks like slot 0.
    SetWindowLongPtrA(window, DWLP_USER, slot);
    return window;
}

void showSlotWindow(HWND window, Opener opener)
{
    if (window == nullptr)
        return;
    if (opener == Opener::USER) {
        ShowWindow(window, SW_SHOW);
        return;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window;
    // The zeroed timeout means the cursor's blink rate.
    flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
    FlashWindowEx(&flash);
}
