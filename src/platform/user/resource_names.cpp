/*
 * Reads the number from the pointer value itself, or from decimal digits after a '#'.
 */
#include <cstdlib>

#include "platform/user/resource_lookup.h"

int resourceNumber(LPCSTR name)
{
    if (name == nullptr)
        return -1;
    if (IS_INTRESOURCE(name))
        return static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
    // strtol would skip spaces and take a sign, so "#-5" is refused here.
    if (name[0] != '#' || name[1] < '0' || name[1] > '9')
        return -1;
    char* end = nullptr;
    long number = std::strtol(name + 1, &end, 10);
    if (*end != '\0' || number > 0xffff)
        return -1;
    return static_cast<int>(number);
}
