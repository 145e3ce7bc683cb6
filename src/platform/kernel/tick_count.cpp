// The milliseconds since the machine started, as Windows counts them: a 32-bit count that wraps
// after 49.7 days, so callers compare two counts by their difference.
#include <chrono>

#include "platform/kernel.h"

DWORD GetTickCount()
{
    using namespace std::chrono;
    return static_cast<DWORD>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
