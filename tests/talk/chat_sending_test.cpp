// What a chat window sends. The test process is host 1, KITCHEN, of a test network, and
// receives what it sends at its peers' sockets in the other hosts.
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <memory>
#include <string>

#include "conversation_support.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "net/network.h"
#include "res/resource_ids.h"
#include "support/program_in_process.h"
#include "support/test_peer.h"
#include "talk/chat_windows.h"

namespace {

constexpr const char* KITCHEN = "KITCHEN";
constexpr std::chrono::seconds ARRIVAL{5};

struct TypedLine {
    QString typed;
    QString sent;
    std::string bytes; // on the wire
};

// At most 127 bytes of what was typed go out, and never part of a character: in the code page
// (1252 here) where it carries the line, else in UTF-8.
const TypedLine typedLines[] = {
    {"hi", "hi", "hi"},
    {"", "", ""},
    {QString(200, 'x'), QString(127, 'x'), std::string(127, 'x')},
    {QString(150, u'é'), QString(127, u'é'), std::string(127, '\xE9')},
    // 日 is not in 1252, and three bytes in UTF-8: 2 + 41 × 3 = 125, and the 42nd would end at
    // byte 128.
    {"ab" + QString(70, u'日'), "ab" + QString(41, u'日'),
     "ab" + QString(41, u'日').toUtf8().toStdString()},
    // In UTF-8 é is two bytes.
    {"é" + QString(70, u'日'), "é" + QString(41, u'日'),
     ("é" + QString(41, u'日')).toUtf8().toStdString()},
};

// KITCHEN's chat with BEDROOM, host 2, as start-up and an incoming presence leave it; ATTIC,
// host 3, is where BEDROOM may move to. Both peers' sockets are the test's.
class ChatSending : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TEST_NETWORK(net);
        bedroom = peerIn(2);
        attic = peerIn(3);
        becomeHost(net, 1);
        setUpConversationWindows();
        network.bindToInterface(0);
        hostTable.addOrUpdate("BEDROOM", addressOfHost(2), 0);
        openChatWindow("BEDROOM");
        window = chatSlots[findChatSlot("BEDROOM")].window;
    }

    std::unique_ptr<TestPeer> peerIn(int host)
    {
        net.enter(host);
        return std::make_unique<TestPeer>(TestNetwork::address(host));
    }

    // Marks, at a peer, the end of what the window sent there.
    static void sendEndMark(int host) { network.sendTo(DG_PRESENCE, addressOfHost(host), 0, ""); }

    static std::string endMark() { return datagram(DG_PRESENCE, KITCHEN); }

    TestNetwork net{{{KITCHEN}, {"BEDROOM"}, {"ATTIC"}}};
    std::unique_ptr<TestPeer> bedroom;
    std::unique_ptr<TestPeer> attic;
    HWND window = nullptr;
};

TEST_F(ChatSending, TypedLinesAreShownWithTheOwnPrefixAndSentCutBetweenCharacters)
{
    for (const TypedLine& line : typedLines) {
        typeIntoChatWindow(window, line.typed, Qt::Key_Return);
        EXPECT_EQ(chatHistoryOf(window).last(), "KIT>" + line.sent);
        EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, line.bytes));
    }
}

// Nothing typed is lost unseen: the window, its history and the typed line stay, and the
// history says that the line did not go out.
TEST_F(ChatSending, AfterThePeerLeftSendKeepsTheLineAndSaysSoWhileRingStillRings)
{
    typeIntoChatWindow(window, "before", Qt::Key_Return);
    hostTable.remove("BEDROOM");
    clickButton(window, IDC_RING_BUTTON);
    typeIntoChatWindow(window, "kept", Qt::Key_Return);
    clickButton(window, IDOK);

    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(findChatSlot("BEDROOM"), 0);
    EXPECT_EQ(chatHistoryOf(window),
              QStringList({"KIT>before", "Not sent: BEDROOM is not on the network.",
                           "Not sent: BEDROOM is not on the network."}));
    char edit[128] = "";
    GetDlgItemTextA(window, IDC_CHAT_EDIT, edit, sizeof edit);
    EXPECT_STREQ(edit, "kept");

    sendEndMark(2);
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "before"));
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_RING, KITCHEN));
    EXPECT_EQ(bedroom->receive(ARRIVAL), endMark());
}

// The window keeps the address the peer had when it opened; a window opened later takes the
// peer's new one.
TEST_F(ChatSending, RecordedAddressStaysAfterTheTablesAddressChanges)
{
    hostTable.update("BEDROOM", addressOfHost(3), 0);
    typeIntoChatWindow(window, "old", Qt::Key_Return);
    clickButton(window, IDC_RING_BUTTON);
    typeIntoChatWindow(window, "", Qt::Key_Escape);

    openChatWindow("BEDROOM");
    typeIntoChatWindow(chatSlots[findChatSlot("BEDROOM")].window, "new", Qt::Key_Return);
    sendEndMark(2);
    sendEndMark(3);

    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "old"));
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_RING, KITCHEN));
    EXPECT_EQ(bedroom->receive(ARRIVAL), endMark());
    EXPECT_EQ(attic->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "new"));
    EXPECT_EQ(attic->receive(ARRIVAL), endMark());
}

} // namespace
