// A folder of a fuzz target's own in memory (/dev/shm), so that the files it writes for every
// input cost no disk flushes; removed when the target ends by itself.
#pragma once

#include <string>

// Empty when no folder can be made.
std::string makeFuzzFolder(const char* purpose);
