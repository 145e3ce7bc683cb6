// Which shared libraries the test process has loaded.
#pragma once

// Whether the library of that soname is loaded, asked without loading it.
bool libraryLoaded(const char* soname);
