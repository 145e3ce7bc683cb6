#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

constexpr UINT WM_TEST = WM_USER + 10;

class MessageQueueTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = makeRecordingWindow();
        received().clear();
    }

    HWND window = nullptr;
};

TEST_F(MessageQueueTest, PostedMessagesKeepTheirOrder)
{
    for (WPARAM n = 0; n < 5; ++n)
        PostMessageA(n % 2 ? window : nullptr, WM_TEST, n, 0);
    std::vector<MSG> taken = takeQueued();

    ASSERT_EQ(taken.size(), 5u);
    for (WPARAM n = 0; n < 5; ++n) {
        EXPECT_EQ(taken[n].wParam, n);
        EXPECT_EQ(taken[n].hwnd, n % 2 ? window : nullptr);
    }
}

TEST_F(MessageQueueTest, QuitGivesZeroWithTheExitCodeAfterWhatWasPostedBefore)
{
    PostMessageA(window, WM_TEST, 1, 0);
    PostQuitMessage(7);
    MSG message;

    EXPECT_GT(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_TEST);
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
}

TEST_F(MessageQueueTest, GetMessageWaitsUntilSomethingIsPosted)
{
    QTimer::singleShot(50, [this] { PostMessageA(window, WM_TEST, 9, 0); });
    auto start = std::chrono::steady_clock::now();
    MSG message;
    GetMessageA(&message, nullptr, 0, 0);

    EXPECT_EQ(message.wParam, 9u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
}

TEST_F(MessageQueueTest, TimerTicksArriveAsWmTimerUntilKilled)
{
    EXPECT_EQ(SetTimer(window, 21, 20, nullptr), 21u);
    runLoopFor(250);
    std::size_t ticks = receivedOf(WM_TIMER).size();
    EXPECT_GE(ticks, 3u);
    for (const Received& tick : receivedOf(WM_TIMER)) {
        EXPECT_EQ(tick.window, window);
        EXPECT_EQ(tick.wParam, 21u);
    }

    EXPECT_TRUE(KillTimer(window, 21));
    runLoopFor(100);
    EXPECT_EQ(receivedOf(WM_TIMER).size(), ticks);
    EXPECT_FALSE(KillTimer(window, 21));
}

TEST_F(MessageQueueTest, AtMostOneWmTimerWaitsPerTimer)
{
    SetTimer(window, 1, 10, nullptr);
    SetTimer(window, 2, 10, nullptr);
    QTest::qWait(150);
    std::vector<WPARAM> ids;
    MSG message;
    for (int n = 0; n < 2; ++n) {
        GetMessageA(&message, nullptr, 0, 0);
        EXPECT_EQ(message.message, WM_TIMER);
        ids.push_back(message.wParam);
    }
    KillTimer(window, 1);
    KillTimer(window, 2);

    EXPECT_EQ(std::set<WPARAM>(ids.begin(), ids.end()), (std::set<WPARAM>{1, 2}));
    EXPECT_TRUE(takeQueued().empty()) << "fifteen periods passed, yet each timer was due once";
}

TEST_F(MessageQueueTest, KillingATimerDropsItsWaitingTick)
{
    SetTimer(window, 3, 10, nullptr);
    QTest::qWait(50);
    KillTimer(window, 3);
    runQueued();

    EXPECT_TRUE(receivedOf(WM_TIMER).empty());
}

LRESULT CALLBACK answeringProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TEST) {
        record(window, message,
               static_cast<WPARAM>(std::hash<std::thread::id>{}(std::this_thread::get_id())),
               lParam);
        return lParam * 2;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(MessageQueueTest, SendFromAnotherThreadReturnsOnlyAfterTheGuiThreadHandledIt)
{
    registerClass("Answering", answeringProc);
    HWND answering = CreateWindowExA(0, "Answering", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     nullptr, nullptr);
    std::atomic<bool> returned{false};
    LRESULT result = 0;
    std::thread sender([&] {
        result = SendMessageA(answering, WM_TEST, 0, 21);
        returned = true;
    });

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned) << "the GUI thread has not run its loop yet";
    EXPECT_TRUE(received().empty());
    EXPECT_TRUE(waitRunning([&] { return returned.load(); })) << "the send never returned";
    sender.join();

    EXPECT_EQ(result, 42);
    ASSERT_EQ(receivedOf(WM_TEST).size(), 1u);
    EXPECT_EQ(receivedOf(WM_TEST)[0].wParam,
              std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

TEST_F(MessageQueueTest, ThreadsStillSendingDoNotHoldUpOrCrashTheExit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HWND target = makeRecordingWindow();
            for (int n = 0; n < 3; ++n) {
                std::thread([target] {
                    for (;;)
                        SendMessageA(target, WM_TEST, 0, 0);
                }).detach();
            }
            runLoopFor(50);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST_F(MessageQueueTest, MessagesForADestroyedWindowGoNowhere)
{
    PostMessageA(window, WM_TEST, 0, 0);
    DestroyWindow(window);
    received().clear();
    runQueued();

    EXPECT_TRUE(received().empty());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessageA(window, WM_TEST, 0, 0));
    EXPECT_EQ(SendMessageA(window, WM_TEST, 0, 0), 0);
}

TEST_F(MessageQueueTest, TimerProcedureRunsWhenItsTickIsDispatched)
{
    static int calls = 0;
    SetTimer(window, 4, 10, [](HWND, UINT, UINT_PTR id, DWORD) { calls += static_cast<int>(id); });
    runLoopFor(60);
    KillTimer(window, 4);

    EXPECT_GT(calls, 0);
    EXPECT_EQ(calls % 4, 0);
    EXPECT_TRUE(receivedOf(WM_TIMER).empty()) << "the procedure, not the window, gets the ticks";
}

// A thread that reaches the queue before the GUI thread does (a ring alert's thread at start-up)
// leaves the GUI thread its queue: what it posted is there when the GUI thread asks, and a
// hang is reported instead of holding the test until its timeout.
TEST(MessageQueueFirstUse, FromAnotherThreadLeavesTheQueueToTheGuiThread)
{
    std::thread watchdog([] {
        std::this_thread::sleep_for(std::chrono::seconds(30));
        std::fprintf(stderr, "the queue hung\n");
        std::_Exit(3);
    });
    watchdog.detach();
    std::thread first([] { PostMessageA(nullptr, WM_TEST, 7, 0); });
    first.join();

    MSG message{};
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, WM_TEST);
    EXPECT_EQ(message.wParam, 7u);
}

} // namespace
} // namespace ui_test
