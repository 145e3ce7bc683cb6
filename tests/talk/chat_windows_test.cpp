// Chat windows as lines arrive and the user opens, types into and closes them. Nothing here
// sends: the sending side runs in test hosts (chat_sending_test.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "platform/kernel.h"
#include "platform/sockets.h"
#include "res/resource_ids.h"
#include "support/conversation_support.h"
#include "talk/chat_windows.h"

namespace {

HWND chatWindowOf(const char* name)
{
    int slot = findChatSlot(name);
    return slot == -1 ? nullptr : chatSlots[slot].window;
}

int openChatWindows()
{
    int open = 0;
    for (const ChatSlot& slot : chatSlots)
        open += slot.window != nullptr;
    return open;
}

// Top-level windows on screen with the given title.
int windowsTitled(const QString& title)
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->isVisible() && widget->windowTitle() == title;
    return count;
}

void chooseChatFor(const char* name)
{
    lstrcpynA(selectedHost, name, sizeof selectedHost);
    hostsWindowProc(hostsWindow, WM_COMMAND, IDM_CHAT, 0);
}

class ChatWindows : public ::testing::Test {
protected:
    void SetUp() override { setUpConversationWindows(); }
    static void knowHost(const char* name, const char* address = "198.18.0.2")
    {
        hostTable.addOrUpdate(name, inet_addr(address), 0);
    }
};

TEST_F(ChatWindows, LineFromAHostWithoutAWindowOpensOneStartingWithThatLine)
{
    knowHost("BEDROOM", "198.18.0.7");
    receiveChatLine("BEDROOM", "hello");

    HWND window = chatWindowOf("BEDROOM");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(titleOf(window), "Chat Window (BEDROOM)");
    EXPECT_EQ(windowsTitled("Chat Window (BEDROOM)"), 1);
    EXPECT_EQ(chatHistoryOf(window), QStringList{"BED>hello"});
    EXPECT_EQ(chatSlots[findChatSlot("BEDROOM")].peerAddress, inet_addr("198.18.0.7"));
}

TEST_F(ChatWindows, TenthLinePushesOutTheFirst)
{
    knowHost("AB");
    QStringList expected;
    for (int line = 1; line <= 10; ++line) {
        receiveChatLine("AB", ("line " + std::to_string(line)).c_str());
        if (line > 1)
            expected << QString("AB>line %1").arg(line);
    }
    EXPECT_EQ(chatHistoryOf(chatWindowOf("AB")), expected);
    EXPECT_EQ(chatSlots[findChatSlot("AB")].lineCount, CHAT_HISTORY_LIMIT);
}

struct ShownLine {
    const char* label;
    const char* writer;
    const char16_t* writerShown;
    const char* text;
    const char16_t* lineShown;
};

void PrintTo(const ShownLine& line, std::ostream* out)
{
    *out << line.label;
}

class ChatLineShown : public ChatWindows, public ::testing::WithParamInterface<ShownLine> { };

// The writer's first three characters, whole, then ">" and the text, all as plain text, as is
// the writer's name in the title; text that is not UTF-8 came from a Windows peer and reads as
// Windows-1252.
TEST_P(ChatLineShown, AsPrefixAndPlainText)
{
    knowHost(GetParam().writer);
    receiveChatLine(GetParam().writer, GetParam().text);
    HWND window = chatWindowOf(GetParam().writer);
    EXPECT_EQ(chatHistoryOf(window), QStringList{QString::fromUtf16(GetParam().lineShown)});
    EXPECT_EQ(titleOf(window), "Chat Window (" + QString::fromUtf16(GetParam().writerShown) + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ChatLineShown,
    ::testing::Values(
        ShownLine{"LongName", "KITCHEN", u"KITCHEN", "hi", u"KIT>hi"},
        ShownLine{"ShortName", "AB", u"AB", "hi", u"AB>hi"},
        ShownLine{"TwoByteCharacterInName", "J\xC3\xBCrgen", u"Jürgen", "hi", u"Jür>hi"},
        ShownLine{"ThreeByteCharactersInName", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE",
                  u"日本語の", "hi", u"日本語>hi"},
        ShownLine{"Windows1252Name", "\xC4RGER", u"ÄRGER", "hi", u"ÄRG>hi"},
        ShownLine{"MarkupName", "<b>X</b>", u"<b>X</b>", "hi", u"<b>>hi"},
        ShownLine{"Windows1252Text", "AB", u"AB", "caf\xE9 \x80", u"AB>café €"},
        ShownLine{"MarkupText", "AB", u"AB", "<b>bold</b> &amp; <a href=\"x\">",
                  u"AB><b>bold</b> &amp; <a href=\"x\">"}),
    [](const auto& info) { return std::string(info.param.label); });

// Received text is bounded only by the datagram; the line keeps all of it.
TEST_F(ChatWindows, LongestReceivedLineIsShownWhole)
{
    knowHost("AB");
    std::string text(2044, 'x');
    receiveChatLine("AB", text.c_str());
    EXPECT_EQ(chatHistoryOf(chatWindowOf("AB")), QStringList{"AB>" + QString(2044, 'x')});
}

TEST_F(ChatWindows, SecondChatCommandOpensNoSecondWindow)
{
    knowHost("BEDROOM");
    chooseChatFor("BEDROOM");
    chooseChatFor("BEDROOM");
    EXPECT_EQ(openChatWindows(), 1);
    EXPECT_EQ(windowsTitled("Chat Window (BEDROOM)"), 1);
}

TEST_F(ChatWindows, ChatCommandForAHostThatLeftTheTableDoesNothing)
{
    chooseChatFor("GONE");
    EXPECT_EQ(openChatWindows(), 0);
}

TEST_F(ChatWindows, NamesThatDifferOnlyInCaseAreDifferentPeers)
{
    knowHost("KITCHEN");
    knowHost("kitchen", "198.18.0.3");
    receiveChatLine("KITCHEN", "upper");
    receiveChatLine("kitchen", "lower");
    EXPECT_EQ(chatHistoryOf(chatWindowOf("KITCHEN")), QStringList{"KIT>upper"});
    EXPECT_EQ(chatHistoryOf(chatWindowOf("kitchen")), QStringList{"kit>lower"});
}

TEST_F(ChatWindows, SixtyFourWindowsAndOneMore)
{
    for (int host = 0; host < MAX_HOSTS; ++host) {
        std::string name = "HOST" + std::to_string(host);
        knowHost(name.c_str());
        receiveChatLine(name.c_str(), "hello");
        ASSERT_EQ(findChatSlot(name.c_str()), host);
    }
    // A window outlives its host's entry, which makes room in the table for one more host.
    hostTable.remove("HOST63");
    knowHost("EXTRA");

    receiveChatLine("EXTRA", "lost");
    chooseChatFor("EXTRA");
    EXPECT_EQ(findChatSlot("EXTRA"), -1);
    EXPECT_EQ(openChatWindows(), WINDOW_SLOT_COUNT);
    for (const ChatSlot& slot : chatSlots)
        EXPECT_EQ(chatHistoryOf(slot.window).size(), 1);

    // A closed window frees its slot, and the next window takes the lowest free one.
    SendMessageA(chatSlots[5].window, WM_COMMAND, IDCANCEL, 0);
    receiveChatLine("EXTRA", "now");
    EXPECT_EQ(findChatSlot("EXTRA"), 5);
    EXPECT_EQ(chatHistoryOf(chatWindowOf("EXTRA")), QStringList{"EXT>now"});
}

// Dialog keys act only once the main loop hands them to the window's dialog handling.
// The edit box takes only what one line carries, so nothing typed is cut unseen at sending.
TEST_F(ChatWindows, EditBoxTakesNoMoreThanOneLineCarries)
{
    knowHost("BEDROOM");
    receiveChatLine("BEDROOM", "hello");
    HWND window = chatWindowOf("BEDROOM");
    typeIntoChatWindow(window, QString(200, u'ü'), Qt::Key_End);
    char text[256] = "";
    EXPECT_EQ(GetDlgItemTextA(window, IDC_CHAT_EDIT, text, sizeof text), 127u);
    EXPECT_EQ(std::string(text), std::string(127, '\xFC')) << "ü is one byte in 1252";
}

TEST_F(ChatWindows, EscapeClosesTheWindowThroughTheMainLoop)
{
    knowHost("BEDROOM");
    receiveChatLine("BEDROOM", "hello");
    HWND window = chatWindowOf("BEDROOM");
    QTest::keyClick(controlOf(window, IDC_CHAT_EDIT), Qt::Key_Escape);
    EXPECT_TRUE(IsWindow(window));

    runQueuedMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(findChatSlot("BEDROOM"), -1);

    receiveChatLine("BEDROOM", "again");
    EXPECT_EQ(chatHistoryOf(chatWindowOf("BEDROOM")), QStringList{"BED>again"});
}

} // namespace
