// Asking for the user's attention. Windows flashes the caption and the taskbar button; an X11
// desktop is told that the window demands attention, which it shows in its own way (a
// flashing task bar entry, a mark on the title) until the user turns to the window.
#include <QPointer>
#include <QWidget>

#include "platform/user/window_attention.h"
#include "platform/user/window_object.h"
#include "platform/x11/window_manager.h"

// A window that is just being shown is asked once the desktop has mapped it: the desktop takes
// the request only for a window that it manages. The desktop ends the request when the window
// gets the keyboard. Qt's own idea of the active window is not asked: it may still name a
// window that was hidden before the window manager gave it the keyboard.
void askForAttention(Window& window)
{
    QPointer<QWidget> widget = window.widget;
    whenExposed(widget, [widget] {
        if (widget != nullptr)
            demandAttention(widget);
    });
}

// The program asks for flashing until the window comes to the foreground (FLASHW_TIMERNOFG),
// which is how long the desktop keeps the state: it clears it when the window gets the focus.
BOOL FlashWindowEx(const FLASHWINFO* info)
{
    if (info == nullptr)
        return FALSE;
    Window* window = findWindow(info->hwnd);
    if (window == nullptr || window->widget == nullptr || window->isChild())
        return FALSE;
    const bool wasActive = hasKeyboardOnDisplay(window->widget);
    if ((info->dwFlags & FLASHW_TIMERNOFG) != FLASHW_TIMERNOFG || wasActive)
        return wasActive;
    askForAttention(*window);
    return FALSE;
}
