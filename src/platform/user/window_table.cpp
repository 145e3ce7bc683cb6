#include <QVariant>

#include "platform/kernel/handle_table.h"
#include "platform/user/foreground.h"
#include "platform/user/key_messages.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_object.h"

namespace {

constexpr char WINDOW_PROPERTY[] = "quillmereWindow";

HandleTable<Window, HWND>& windowTable()
{
    static auto* table = new HandleTable<Window, HWND>;
    return *table;
}

} // namespace

Window* findWindow(HWND handle)
{
    if (handle == nullptr)
        return nullptr;
    return windowTable().find(handle);
}

HWND addWindow(std::unique_ptr<Window> window)
{
    Window& added = *window;
    added.handle = windowTable().add(std::move(window));
    return added.handle;
}

std::unique_ptr<Window> removeWindow(HWND handle)
{
    return windowTable().remove(handle);
}

std::vector<HWND> allWindows()
{
    return windowTable().handles();
}

void attachWidget(Window& window, QWidget* widget)
{
    window.widget = widget;
    widget->setProperty(WINDOW_PROPERTY,
                        QVariant::fromValue(reinterpret_cast<quintptr>(window.handle)));
    routeInputThroughQueue();
    watchUserInput();
}

HWND windowOfWidget(const QObject* object)
{
    for (; object != nullptr; object = object->parent()) {
        QVariant handle = object->property(WINDOW_PROPERTY);
        if (handle.isValid())
            return reinterpret_cast<HWND>(handle.value<quintptr>());
    }
    return nullptr;
}

bool isWindowOrDescendant(HWND window, HWND candidate)
{
    for (Window* found = findWindow(candidate); found != nullptr;
         found = findWindow(found->parent)) {
        if (found->handle == window)
            return true;
    }
    return false;
}

LRESULT callWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = findWindow(handle);
    if (window == nullptr || window->procedure == nullptr)
        return 0;
    // The procedure may destroy the window: nothing of it is touched afterwards.
    WNDPROC procedure = window->procedure;
    return procedure(handle, message, wParam, lParam);
}

void notifyParent(const Window& control, WORD code)
{
    PostMessageA(control.parent, WM_COMMAND, commandWord(control.id, code),
                 reinterpret_cast<LPARAM>(control.handle));
}

void sendNotification(const Window& control, WORD code)
{
    SendMessageA(control.parent, WM_COMMAND, commandWord(control.id, code),
                 reinterpret_cast<LPARAM>(control.handle));
}
