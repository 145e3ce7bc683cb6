// Asking for the user's attention. Windows flashes the caption and the taskbar button; an X11
// desktop is told that the window demands attention, which it shows in its own way (a
// flashing task bar entry, a mark on the title) until the user turns to the window.
#include <QPointer>
#include <QWidget>

#include "platform/user/window_object.h"
#include "platform/x11/window_manager.h"

// The program asks for flashing until the window comes to the foreground (FLASHW_TIMERNOFG),
// which is how long the desktop keeps the state: it clears it when the window gets the focus.
BOOL FlashWindowEx(const FLASHWINFO* info)
{
    if (info == nullptr)
        return FALSE;
    Window* window = findWindow(info->hwnd);
    if (window == nullptr || window->widget == nullptr || window->isChild())
        return FALSE;
    const bool wasActive = window->widget->isActiveWindow();
    if ((info->dwFlags & FLASHW_TIMERNOFG) != FLASHW_TIMERNOFG || wasActive)
        return wasActive;
    // A window that is just being shown is asked once the desktop has mapped it: the desktop
    // takes the request only for a window that it manages.
    QPointer<QWidget> widget = window->widget;
    whenExposed(widget, [widget] {
        if (widget != nullptr && !widget->isActiveWindow())
            demandAttention(widget);
    });
    return FALSE;
}
