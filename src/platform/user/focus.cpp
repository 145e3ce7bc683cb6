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
