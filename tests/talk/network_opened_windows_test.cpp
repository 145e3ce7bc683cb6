// Windows that the network opens while the user types into a chat window: they appear without
// taking the keyboard, so that not a character goes to the wrong person, and they ask for the
// user's attention the desktop's way instead. On a real desktop (Xvfb with icewm), typed with
// real key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <optional>
#include <string>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "platform/kernel.h"
#include "platform/sockets.h"
#include "res/resource_ids.h"
#include "support/conversation_support.h"
#include "support/test_desktop.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"

namespace {

HWND chatWindowOf(const char* name)
{
    const int slot = findChatSlot(name);
    return slot == -1 ? nullptr : chatSlots[slot].window;
}

QString typedText(HWND chat)
{
    auto* edit = qobject_cast<QLineEdit*>(controlOf(chat, IDC_CHAT_EDIT));
    return edit != nullptr ? edit->text() : QString();
}

bool hasKeyboard(HWND window)
{
    return QApplication::activeWindow() == widgetOf(window);
}

class NetworkOpenedWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!desktop.ready())
            GTEST_SKIP() << desktop.skipReason();
        setUpConversationWindows({"CHARLIE", "DELTA"});
        for (const char* name : {"CHARLIE", "DELTA"})
            hostTable.addOrUpdate(name, inet_addr("198.18.0.2"), 0);
        // The user opens a chat window with CHARLIE from the host menu and starts typing.
        lstrcpynA(selectedHost, "CHARLIE", sizeof selectedHost);
        hostsWindowProc(hostsWindow, WM_COMMAND, IDM_CHAT, 0);
        charlie = chatWindowOf("CHARLIE");
        ASSERT_NE(charlie, nullptr);
        ASSERT_TRUE(runMessagesUntil([&] { return hasKeyboard(charlie); }, 10000))
            << "the window the user opened did not get the keyboard";
        // Real key events from the X server, to whichever window has the keyboard.
        desktop.typeText("abcdefghij");
        ASSERT_TRUE(runMessagesUntil(
            [&] { return typedText(charlie) == QStringLiteral("abcdefghij"); }, 10000))
            << typedText(charlie).toStdString();
    }

    // The rest of the line, typed once the network's window is up; it must all reach CHARLIE.
    void typeOnAndExpectItAllInCharlie(HWND opened)
    {
        ASSERT_NE(opened, nullptr);
        ASSERT_TRUE(runMessagesUntil([&] { return widgetOf(opened)->isVisible(); }, 5000));
        EXPECT_TRUE(runMessagesUntil([&] { return demandsAttention(opened); }, 5000))
            << "the new window does not ask for attention";
        desktop.typeText("klmnop");
        runMessagesUntil([&] { return typedText(charlie).size() == 16; }, 5000);
        EXPECT_EQ(typedText(charlie), QStringLiteral("abcdefghijklmnop"));
        EXPECT_TRUE(hasKeyboard(charlie)) << "the new window took the keyboard";
    }

    bool demandsAttention(HWND window) const
    {
        return desktop.property(widgetOf(window)->winId(), "_NET_WM_STATE")
                   .find("_NET_WM_STATE_DEMANDS_ATTENTION") != std::string::npos;
    }

    TestDesktop desktop;
    HWND charlie = nullptr;
};

TEST_F(NetworkOpenedWindows, AChatLineFromAnotherHostLeavesTheKeyboardWhereTheUserTypes)
{
    receiveChatLine("DELTA", "are you there?");
    const HWND delta = chatWindowOf("DELTA");
    typeOnAndExpectItAllInCharlie(delta);
    EXPECT_EQ(typedText(delta), QString()) << "typing went into DELTA's window";

    // Once the user turns to it, it no longer asks.
    const std::optional<DesktopWindow> shown = desktop.window(widgetOf(delta)->winId());
    ASSERT_TRUE(shown.has_value());
    desktop.activate(*shown);
    EXPECT_TRUE(
        runMessagesUntil([&] { return hasKeyboard(delta) && !demandsAttention(delta); }, 5000));
}

TEST_F(NetworkOpenedWindows, AHostReportLeavesTheKeyboardWhereTheUserTypes)
{
    noteInfoAsked("DELTA");
    receiveInfoReply("DELTA", "On since\tMonday 07:00:00\nOperating system\tLinux 6.1.0\n");
    const int slot = findInfoSlot("DELTA");
    ASSERT_NE(slot, -1);
    typeOnAndExpectItAllInCharlie(infoSlots[slot].window);
}

} // namespace
