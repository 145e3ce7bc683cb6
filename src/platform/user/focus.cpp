#include <QApplication>

#include "platform/user/window_object.h"
#include "platform/x11/window_manager.h"

#include <chrono>

namespace {

// How long a window manager may take to carry out an activation; one that refuses it (to
// keep the keyboard where the user types) costs no more than this.
constexpr std::chrono::milliseconds ACTIVATION_WAIT(150);

} // namespace

HWND GetFocus()
{
    return windowOfWidget(QApplication::focusWidget());
}

HWND SetFocus(HWND handle)
{
    HWND previous = GetFocus();
    if (handle == nullptr) {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        return previous;
    }
    Window* window = findWindow(handle);
    if (window == nullptr || window->widget == nullptr)
        return nullptr;
    window->widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

HWND GetForegroundWindow()
{
    return windowOfWidget(QApplication::activeWindow());
}

BOOL SetForegroundWindow(HWND handle)
{
    Window* window = findWindow(handle);
    if (window == nullptr || window->widget == nullptr)
        return FALSE;
    QWidget* topLevel = window->widget->window();
    if (topLevel->isVisible()) {
        topLevel->raise();
        topLevel->activateWindow();
        // A menu opened next would close when the window manager's activation came after it.
        awaitKeyboardOnDisplay(topLevel, ACTIVATION_WAIT);
    }
    return TRUE;
}
