// A ring shows the hidden hosts window, but while a person types into another program, or into
// a chat window of this one, the keys stay there: the window comes up without the keyboard.
// On a real desktop (Xvfb with icewm), with real key events into another X client (xev, which
// prints every key it gets).
#include <gtest/gtest.h>

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "app/process_handles.h"
#include "res/resource_ids.h"
#include "support/conversation_support.h"
#include "support/test_desktop.h"
#include "talk/chat_windows.h"
#include "talk/ring_alert.h"

namespace {

// The letters of the key presses that xev printed, in order: each press's report names its
// key as "(keysym 0x61, a)".
std::string lettersPressed(const std::string& report)
{
    std::string letters;
    const std::string press = "KeyPress event";
    for (std::size_t at = report.find(press); at != std::string::npos;
         at = report.find(press, at + 1)) {
        const std::size_t keysym = report.find("keysym ", at);
        const std::size_t comma = report.find(", ", keysym);
        if (keysym == std::string::npos || comma == std::string::npos)
            break;
        if (report.compare(comma + 3, 1, ")") == 0)
            letters += report[comma + 2];
    }
    return letters;
}

class RingKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.ready())
            GTEST_SKIP() << desktop.skipReason();
        setUpConversationWindows({"ALPHA"});
        playWaveOnRing = 1;
        // Sized as start-up sizes it for one listed host.
        MoveWindow(hostsWindow, 100, 100, 118, 60, TRUE);
        ShowWindow(hostsWindow, SW_HIDE);
        typist.emplace(desktop.startClient({"xev"}));
        std::vector<DesktopWindow> found;
        ASSERT_TRUE(runMessagesUntil(
            [&] {
                found = desktop.windowsTitled("Event Tester");
                return !found.empty() && found.front().viewable;
            },
            10000))
            << "xev showed no window: " << typist->output();
        desktop.activate(found.front());
        desktop.typeText("abc");
        ASSERT_TRUE(
            runMessagesUntil([&] { return lettersPressed(typist->output()) == "abc"; }, 10000))
            << "the keys never reached xev: " << lettersPressed(typist->output());
    }

    // The window as the desktop shows it, once it is viewable; none when it does not come.
    std::optional<DesktopWindow> awaitViewable(HWND window) const
    {
        std::optional<DesktopWindow> shown;
        runMessagesUntil(
            [&] {
                shown = desktop.window(widgetOf(window)->winId());
                return shown && shown->viewable;
            },
            10000);
        if (shown && !shown->viewable)
            shown.reset();
        return shown;
    }

    bool demandsAttention(HWND window) const
    {
        return desktop.property(widgetOf(window)->winId(), "_NET_WM_STATE")
                   .find("_NET_WM_STATE_DEMANDS_ATTENTION") != std::string::npos;
    }

    TestDesktop desktop;
    std::optional<HostProcess> typist;
};

TEST_F(RingKeyboard, TheShownHostsWindowLeavesTheKeysWithTheOtherProgram)
{
    ringAlert("ALPHA");
    ASSERT_TRUE(awaitViewable(hostsWindow)) << "the ring did not show the hosts window";
    EXPECT_TRUE(runMessagesUntil([&] { return demandsAttention(hostsWindow); }, 5000))
        << "the hosts window does not ask for attention";
    desktop.typeText("def");
    runMessagesUntil([&] { return lettersPressed(typist->output()).size() == 6; }, 5000);
    EXPECT_EQ(lettersPressed(typist->output()), "abcdef");
}

// The user types a chat line in the program's own chat window when the ring comes: the rest of
// the line goes on into the chat window's input line, none of it into the hosts list.
TEST_F(RingKeyboard, TheShownHostsWindowLeavesTheKeysInTheChatWindowBeingTyped)
{
    openChatWindow("ALPHA");
    HWND chatWindow = chatSlots[findChatSlot("ALPHA")].window;
    HWND edit = GetDlgItem(chatWindow, IDC_CHAT_EDIT);
    const std::optional<DesktopWindow> chat = awaitViewable(chatWindow);
    ASSERT_TRUE(chat) << "the chat window did not show";
    // The user turns to the chat window, clicks into its input line and types.
    desktop.activate(*chat);
    runMessagesFor(300);
    RECT inside{};
    GetWindowRect(edit, &inside);
    desktop.click((inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2);
    auto typed = [&] {
        char text[64] = "";
        GetDlgItemTextA(chatWindow, IDC_CHAT_EDIT, text, sizeof text);
        return std::string(text);
    };
    runMessagesFor(300);
    desktop.typeText("abc");
    ASSERT_TRUE(runMessagesUntil([&] { return typed() == "abc"; }, 10000))
        << "the keys never reached the chat window: " << typed();

    ringAlert("ALPHA");
    ASSERT_TRUE(awaitViewable(hostsWindow)) << "the ring did not show the hosts window";
    runMessagesFor(500);
    desktop.typeText("def");
    runMessagesUntil([&] { return typed() == "abcdef"; }, 5000);
    EXPECT_EQ(typed(), "abcdef");
}

} // namespace
