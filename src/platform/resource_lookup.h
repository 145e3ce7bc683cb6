// Finding a module's resource by its number.
#pragma once

#include "platform/resources.h"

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
