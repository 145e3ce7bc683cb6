#include <QPushButton>

#include "platform/kernel/ansi_text.h"
#include "platform/user/dialog_controls.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"

namespace {

LRESULT CALLBACK buttonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* button = widgetAs<QPushButton>(handle);
    if (button != nullptr && message == WM_SETTEXT)
        button->setText(ansiToQString(reinterpret_cast<LPCSTR>(lParam)));
    return DefWindowProcA(handle, message, wParam, lParam);
}

// A click reaches the parent as WM_COMMAND through the queue, like every other event.
QWidget* makeButton(Window& window, QWidget* parent)
{
    auto* button = new QPushButton(ansiToQString(window.text.constData()), parent);
    // The dialog manager, not Qt, decides what Enter presses; the flag only draws the frame.
    button->setAutoDefault(false);
    button->setDefault((window.style & 0x000F) == BS_DEFPUSHBUTTON);
    button->setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    HWND handle = window.handle;
    QObject::connect(button, &QPushButton::clicked, [handle] {
        if (Window* clicked = findWindow(handle))
            notifyParent(*clicked, BUTTON_CLICKED);
    });
    return button;
}

} // namespace

const WindowClass& buttonClass()
{
    static const WindowClass button{"BUTTON", buttonProcedure, 0, nullptr, nullptr, makeButton};
    return button;
}
