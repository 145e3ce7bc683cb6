#include "support/waiting.h"

#include <thread>

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval, const PassTime& passTime)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        if (passTime)
            passTime(interval);
        else
            std::this_thread::sleep_for(interval);
    }
    return true;
}
