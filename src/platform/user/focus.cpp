#include <QApplication>

#include "platform/user/window_object.h"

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
    }
    return TRUE;
}
