#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "support/sound_server.h"

namespace {

using namespace std::chrono_literals;

struct ThreadRun {
    std::promise<std::thread::id> started;
    std::atomic<bool> passedExitThread{false};
    std::promise<void> unwound;
};

// Ends in ExitThread, which must end the thread there, with the locals' destructors run.
DWORD WINAPI exitingThread(LPVOID parameter)
{
    auto& run = *static_cast<ThreadRun*>(parameter);
    struct Unwinding {
        ThreadRun& run;
        ~Unwinding() { run.unwound.set_value(); }
    } unwinding{run};
    run.started.set_value(std::this_thread::get_id());
    ExitThread(1);
    run.passedExitThread = true;
    return 0;
}

TEST(Threads, RunAtOnceOnTheirOwnAndEndInExitThread)
{
    ThreadRun run;
    std::future<std::thread::id> started = run.started.get_future();
    std::future<void> unwound = run.unwound.get_future();
    DWORD id = 0;
    EXPECT_NE(CreateThread(nullptr, 0, exitingThread, &run, 0, &id), nullptr);
    EXPECT_NE(id, 0u);
    ASSERT_EQ(started.wait_for(5s), std::future_status::ready);
    EXPECT_NE(started.get(), std::this_thread::get_id());
    ASSERT_EQ(unwound.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(run.passedExitThread);
}

TEST(Threads, HandlesAndIdentifiersDiffer)
{
    auto idle = [](LPVOID) -> DWORD { return 0; };
    DWORD first = 0;
    DWORD second = 0;
    const HANDLE a = CreateThread(nullptr, 64 * 1024, idle, nullptr, 0, &first);
    const HANDLE b = CreateThread(nullptr, 0, idle, nullptr, 0, &second);
    EXPECT_NE(a, b);
    EXPECT_NE(first, second);
}

DWORD WINAPI busyThread(LPVOID)
{
    for (;;) {
        Beep(160, 100);
        Sleep(10);
    }
}

// The ring's threads may still be beeping and sleeping when the program ends. Without a sound
// server of its own the test still runs, with beeps that only wait.
TEST(Threads, StillRunningAtExitNeitherCrashNorHang)
{
    SoundServer server;
    EXPECT_EXIT(
        {
            for (int i = 0; i < 4; ++i)
                CreateThread(nullptr, 0, busyThread, nullptr, 0, nullptr);
            Sleep(50);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Threads, SleepWaitsThatLong)
{
    const auto start = std::chrono::steady_clock::now();
    Sleep(100);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

} // namespace
