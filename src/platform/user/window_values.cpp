#include <cstring>

#include "platform/user/window_object.h"

namespace {

// The extra bytes that the window's class asked for; a dialog's DWLP_USER value lies in them.
BYTE* extraValue(Window* window, int index)
{
    if (window == nullptr || index < 0)
        return nullptr;
    auto offset = static_cast<std::size_t>(index);
    if (offset + sizeof(LONG_PTR) > window->extraBytes.size())
        return nullptr;
    return window->extraBytes.data() + offset;
}

} // namespace

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    BYTE* place = extraValue(findWindow(window), index);
    if (place == nullptr)
        return 0;
    LONG_PTR previous;
    std::memcpy(&previous, place, sizeof(previous));
    std::memcpy(place, &value, sizeof(value));
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    BYTE* place = extraValue(findWindow(window), index);
    if (place == nullptr)
        return 0;
    LONG_PTR value;
    std::memcpy(&value, place, sizeof(value));
    return value;
}
