#include <QApplication>
#include <algorithm>

#include "platform/user/dialog_controls.h"
#include "platform/user/key_messages.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"

namespace {

// The low four bits of a button's style give its kind.
constexpr DWORD BUTTON_KIND = 0x000F;

bool isPushButton(const Window& control)
{
    DWORD kind = control.style & BUTTON_KIND;
    return control.windowClass == &buttonClass() &&
        (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON);
}

bool isUsable(const Window& control)
{
    return control.widget != nullptr && control.widget->isEnabled() && !control.widget->isHidden();
}

HWND defaultButton(const Window& dialog)
{
    for (HWND child : dialog.children) {
        Window* control = findWindow(child);
        if (control != nullptr && isPushButton(*control) &&
            (control->style & BUTTON_KIND) == BS_DEFPUSHBUTTON)
            return child;
    }
    return nullptr;
}

bool isTabStop(HWND child)
{
    Window* control = findWindow(child);
    return control != nullptr && (control->style & WS_TABSTOP) && isUsable(*control);
}

// Tab goes on from the focused control in template order, also from one that Tab does not
// visit itself; Shift+Tab goes back.
void moveFocus(HWND dialog, bool backwards)
{
    std::vector<HWND> order = findWindow(dialog)->children;
    if (backwards)
        std::reverse(order.begin(), order.end());
    auto current = std::find(order.begin(), order.end(), focusedControl(dialog));
    std::size_t start =
        current == order.end() ? 0 : static_cast<std::size_t>(current - order.begin()) + 1;
    for (std::size_t step = 0; step < order.size(); ++step) {
        HWND candidate = order[(start + step) % order.size()];
        if (isTabStop(candidate)) {
            QWidget* control = findWindow(candidate)->widget;
            // Once the keyboard has moved the focus, the dialog shows where it is, as a
            // Windows dialog shows its focus rectangle from the first Tab on; Qt's styles
            // draw the focus frame only for windows so marked.
            control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
            control->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            control->update();
            return;
        }
    }
}

// Tab, Enter and Esc act on the dialog; every other key goes to its control.
bool handleDialogKey(HWND dialog, const MSG& message)
{
    if (message.message != WM_KEYDOWN)
        return false;
    switch (message.wParam) {
    case VK_TAB:
        moveFocus(dialog, queuedKeyWithShift(message.lParam));
        break;
    case VK_RETURN:
        if (int command = enterCommand(dialog))
            sendDialogCommand(dialog, command);
        break;
    case VK_ESCAPE:
        sendDialogCommand(dialog, IDCANCEL);
        break;
    default:
        return false;
    }
    forgetQueuedKey(message.lParam);
    return true;
}

} // namespace

void sendDialogCommand(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, commandWord(id, BUTTON_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::vector<HWND> tabStops(HWND dialog)
{
    std::vector<HWND> stops;
    Window* window = findWindow(dialog);
    if (window == nullptr)
        return stops;
    for (HWND child : window->children) {
        if (isTabStop(child))
            stops.push_back(child);
    }
    return stops;
}

HWND focusedControl(HWND dialog)
{
    Window* window = findWindow(dialog);
    if (window == nullptr || window->widget == nullptr)
        return nullptr;
    for (HWND focused = windowOfWidget(window->widget->focusWidget()); focused != nullptr;) {
        Window* control = findWindow(focused);
        if (control == nullptr || !control->isChild())
            return nullptr;
        if (control->parent == dialog)
            return focused;
        focused = control->parent;
    }
    return nullptr;
}

int enterCommand(HWND dialog)
{
    Window* window = findWindow(dialog);
    if (window == nullptr)
        return 0;
    Window* focused = findWindow(focusedControl(dialog));
    Window* button =
        focused != nullptr && isPushButton(*focused) ? focused : findWindow(defaultButton(*window));
    if (button == nullptr)
        return IDOK;
    return button->widget != nullptr && button->widget->isEnabled() ? button->id : 0;
}

BOOL IsDialogMessageA(HWND dialog, MSG* message)
{
    // Every message is offered to every chat and info window, so the test is one walk up from
    // the message's window; a dialog found on that walk exists.
    if (message == nullptr || !isWindowOrDescendant(dialog, message->hwnd))
        return FALSE;
    if (handleDialogKey(dialog, *message))
        return TRUE;
    TranslateMessage(message);
    DispatchMessageA(message);
    return TRUE;
}
