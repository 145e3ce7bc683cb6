// Finding a module's resource by its number.
#pragma once

#include "platform/resources.h"

// Resource names are numbers, given as MAKEINTRESOURCEA(n) or in the "#n" string form.
// Gives the number, or -1 for a name that is neither.
int resourceNumber(LPCSTR name);

// The resource of the given name among count resources, or null.
template <typename Resource>
const Resource* findResource(const Resource* resources, int count, LPCSTR name)
{
    int number = resourceNumber(name);
    for (int i = 0; number >= 0 && resources != nullptr && i < count; ++i) {
        if (resources[i].id == number)
            return &resources[i];
    }
    return nullptr;
}
