#include <cstring>

#include "platform/kernel.h"
#include "platform/kernel/ansi_text.h"

// Copies at most maxLength - 1 bytes and a terminator, as Windows does, but never the first
// bytes of a character whose last bytes would not fit.
LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    if (maxLength <= 0)
        return destination;
    const int length = ansiCutLength(source, maxLength - 1);
    std::memmove(destination, source, static_cast<std::size_t>(length));
    destination[length] = '\0';
    return destination;
}
