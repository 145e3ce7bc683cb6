#include "support/loaded_libraries.h"

#include <dlfcn.h>

bool libraryLoaded(const char* soname)
{
    void* library = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return false;
    // The handle counts as one more user of the library.
    dlclose(library);
    return true;
}
