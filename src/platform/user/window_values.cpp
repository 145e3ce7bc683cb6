#include <cstring>

#include "platform/user/window_object.h"

namespace {

// The extra bytes that the window's class asked for; a dialog's DWL_USER value lies in them.
BYTE* extraLong(Window* window, int index)
{
    if (window == nullptr || index < 0)
        return nullptr;
    auto offset = static_cast<std::size_t>(index);
    if (offset + sizeof(LONG) > window->extraBytes.size())
        return nullptr;
    return window->extraBytes.data() + offset;
}

} // namespace

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    BYTE* place = extraLong(findWindow(window), index);
    if (place == nullptr)
        return 0;
    LONG previous;
    std::memcpy(&previous, place, sizeof(previous));
    std::memcpy(place, &value, sizeof(value));
    return previous;
}

LONG GetWindowLongA(HWND window, int index)
{
    BYTE* place = extraLong(findWindow(window), index);
    if (place == nullptr)
        return 0;
    LONG value;
    std::memcpy(&value, place, sizeof(value));
    return value;
}
