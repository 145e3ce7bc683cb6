// Threads run detached: the program never waits for one or closes its handle. A thread still
// running when the process exits simply ends with it.
#include <limits.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kernel.h"

namespace {

struct ThreadStart {
    LPTHREAD_START_ROUTINE routine;
    LPVOID parameter;
};

void* runThread(void* argument)
{
    const ThreadStart start = *static_cast<ThreadStart*>(argument);
    delete static_cast<ThreadStart*>(argument);
    return reinterpret_cast<void*>(static_cast<ULONG_PTR>(start.routine(start.parameter)));
}

// Handles and identifiers only tell threads apart; nothing can be done with them.
std::atomic<DWORD> lastThreadId{0};

} // namespace

// Creation flags are not looked at: the program starts every thread at once.
HANDLE CreateThread(void*, std::size_t stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD, DWORD* threadId)
{
    if (start == nullptr)
        return nullptr;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0)
        pthread_attr_setstacksize(&attributes, std::max<std::size_t>(stackSize, PTHREAD_STACK_MIN));
    auto* startData = new ThreadStart{start, parameter};
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, runThread, startData);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete startData;
        return nullptr;
    }
    const DWORD id = ++lastThreadId;
    if (threadId != nullptr)
        *threadId = id;
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(id));
}

void ExitThread(DWORD exitCode)
{
    pthread_exit(reinterpret_cast<void*>(static_cast<ULONG_PTR>(exitCode)));
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
