// The tooltip control. Windows shows its tips in a window of its own; here each tool, a
// window named by its handle, gets its text as its Qt tooltip, which Qt shows where the
// pointer rests, so the control's own window is never shown.
#include <QWidget>

#include "platform/common_controls.h"
#include "platform/kernel/ansi_text.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"
#include "platform/user_interface.h"

namespace {

// Tools that are a part of a window (a rectangle of it) are not something the program has.
QWidget* toolWidget(const TTTOOLINFOA* tool)
{
    if (tool == nullptr || (tool->uFlags & TTF_IDISHWND) == 0)
        return nullptr;
    Window* window = findWindow(reinterpret_cast<HWND>(tool->uId));
    return window != nullptr ? window->widget.data() : nullptr;
}

LRESULT setToolText(const TTTOOLINFOA* tool)
{
    QWidget* widget = toolWidget(tool);
    if (widget == nullptr || tool->lpszText == nullptr)
        return FALSE;
    widget->setToolTip(ansiToQString(tool->lpszText));
    return TRUE;
}

LRESULT CALLBACK toolTipProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto* tool = reinterpret_cast<const TTTOOLINFOA*>(lParam);
    switch (message) {
    case TTM_ADDTOOLA:
    case TTM_UPDATETIPTEXTA:
        return setToolText(tool);
    case TTM_DELTOOLA:
        if (QWidget* widget = toolWidget(tool))
            widget->setToolTip(QString());
        return 0;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

QWidget* makeToolTip(Window&, QWidget*)
{
    return new QWidget;
}

} // namespace

const WindowClass& toolTipClass()
{
    static const WindowClass toolTip{TOOLTIPS_CLASSA, toolTipProcedure, 0,
                                     nullptr,         nullptr,          makeToolTip};
    return toolTip;
}
