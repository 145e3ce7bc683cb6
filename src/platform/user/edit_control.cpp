#include <QLineEdit>

#include "platform/kernel/ansi_text.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"
#include "platform/user/window_text.h"

namespace {

// The text of an edit box is what the user typed, so it is read from the widget.
LRESULT CALLBACK editProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* edit = widgetAs<QLineEdit>(handle);
    if (edit == nullptr)
        return DefWindowProcA(handle, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT:
        edit->setText(ansiToQString(reinterpret_cast<LPCSTR>(lParam)));
        return TRUE;
    case WM_GETTEXT:
        return qStringToAnsi(edit->text(), reinterpret_cast<LPSTR>(lParam),
                             static_cast<int>(wParam));
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

QWidget* makeEdit(Window& window, QWidget* parent)
{
    auto* edit = new QLineEdit(ansiToQString(window.text.constData()), parent);
    edit->setFrame((window.style & WS_BORDER) != 0);
    edit->setFocusPolicy((window.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return edit;
}

} // namespace

const WindowClass& editClass()
{
    static const WindowClass edit{"EDIT", editProcedure, 0, nullptr, nullptr, makeEdit};
    return edit;
}
