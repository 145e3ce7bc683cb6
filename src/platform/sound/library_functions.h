// Functions of a system library that is opened when they are first needed rather than linked,
// so that a run which never needs them does not map the library and those it depends on.
#pragma once

#include <dlfcn.h>

class LibraryFunctions {
public:
    // By the versioned name, the one the library's binary interface is known by. The library
    // stays open for the rest of the process: the functions found are kept for as long.
    explicit LibraryFunctions(const char* soname) : library_(dlopen(soname, RTLD_NOW | RTLD_LOCAL))
    {
    }

    // Sets function to the library's function of that name, typed as the library's header
    // declares it; false when the library or the function is not there.
    template <typename Function>
    bool find(const char* name, Function*& function) const
    {
        function =
            library_ != nullptr ? reinterpret_cast<Function*>(dlsym(library_, name)) : nullptr;
        return function != nullptr;
    }

private:
    void* library_;
};
