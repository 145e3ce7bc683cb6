// What a chat window sends. The test process is host 1, KITCHEN, of a test network, and
// receives what it sends at its peers' sockets in the other hosts.
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "net/datagram.h"
#include "net/datagram_dispatch.h"
#include "net/network.h"
#include "res/resource_ids.h"
#include "support/conversation_support.h"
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

constexpr const char* NOT_SENT = "Not sent: BEDROOM is not on the network.";

// KITCHEN's chat with BEDROOM, host 2, as start-up and an incoming presence leave it; ATTIC,
// host 3, is where BEDROOM may move to, or a machine that pretends to be BEDROOM. Both
// peers' sockets are the test's; what they send to KITCHEN is read and dispatched by the
// program as it runs.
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
        network.enableReadNotifications(hostsWindow);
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

    // The datagram from a peer's socket, once the program has read and dispatched it.
    static void arrives(const TestPeer& from, const std::string& bytes)
    {
        from.sendTo(TestNetwork::address(1), bytes);
        bool read = runMessagesUntil(
            [&] {
                return receivedLength == static_cast<std::int32_t>(bytes.size()) &&
                    std::memcmp(receiveBuffer, bytes.data(), bytes.size()) == 0;
            },
            5000);
        ASSERT_TRUE(read) << "the program did not read the datagram";
    }

    // BEDROOM falls silent: the expiry sweep of the tick that sees two more drops it.
    static void peerLeaves()
    {
        tickCount += 2;
        expireSilentHosts();
        ASSERT_FALSE(hostTable.contains("BEDROOM"));
    }

    static QString typedText(HWND chat)
    {
        char edit[128] = "";
        GetDlgItemTextA(chat, IDC_CHAT_EDIT, edit, sizeof edit);
        return QString::fromUtf8(edit);
    }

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
// history says once that the line did not go out, however often it is sent again.
TEST_F(ChatSending, AfterThePeerLeftSendKeepsTheLineAndSaysSoOnceWhileRingStillRings)
{
    typeIntoChatWindow(window, "before", Qt::Key_Return);
    hostTable.remove("BEDROOM");
    clickButton(window, IDC_RING_BUTTON);
    typeIntoChatWindow(window, "kept", Qt::Key_Return);
    clickButton(window, IDOK);
    typeIntoChatWindow(window, "", Qt::Key_Return);

    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(findChatSlot("BEDROOM"), 0);
    EXPECT_EQ(chatHistoryOf(window), QStringList({"KIT>before", NOT_SENT}));
    EXPECT_EQ(typedText(window), "kept");

    sendEndMark(2);
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "before"));
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_RING, KITCHEN));
    EXPECT_EQ(bedroom->receive(ARRIVAL), endMark());
}

// A peer that moves while it stays listed is followed: the next line and ring go where the
// host table has it now, and the history names the new address once.
TEST_F(ChatSending, APeerThatMovesGetsTheNextLineAndRingAndTheHistorySaysWhere)
{
    typeIntoChatWindow(window, "here", Qt::Key_Return);
    arrives(*attic, datagram(DG_PRESENCE, "BEDROOM"));
    typeIntoChatWindow(window, "moved", Qt::Key_Return);
    clickButton(window, IDC_RING_BUTTON);
    typeIntoChatWindow(window, "still there", Qt::Key_Return);
    sendEndMark(2);
    sendEndMark(3);

    EXPECT_EQ(
        chatHistoryOf(window),
        QStringList({"KIT>here", "BEDROOM is now at 198.18.0.3", "KIT>moved", "KIT>still there"}));
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "here"));
    EXPECT_EQ(bedroom->receive(ARRIVAL), endMark());
    EXPECT_EQ(attic->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "moved"));
    EXPECT_EQ(attic->receive(ARRIVAL), datagram(DG_RING, KITCHEN));
    EXPECT_EQ(attic->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "still there"));
    EXPECT_EQ(attic->receive(ARRIVAL), endMark());
}

// A peer that drops out and comes back at another address (a new lease, cable for Wi-Fi):
// while it is gone the line stays typed with one notice; once it is heard again, the line
// goes to where it is now. A second absence is told again.
TEST_F(ChatSending, APeerThatLeftAndCameBackAtANewAddressGetsTheKeptLine)
{
    typeIntoChatWindow(window, "before", Qt::Key_Return);
    peerLeaves();
    typeIntoChatWindow(window, "kept", Qt::Key_Return);
    typeIntoChatWindow(window, "", Qt::Key_Return);
    EXPECT_EQ(chatHistoryOf(window), QStringList({"KIT>before", NOT_SENT}));

    arrives(*attic, datagram(DG_PRESENCE, "BEDROOM"));
    ASSERT_TRUE(hostTable.contains("BEDROOM"));
    typeIntoChatWindow(window, "", Qt::Key_Return);
    peerLeaves();
    typeIntoChatWindow(window, "later", Qt::Key_Return);
    sendEndMark(2);
    sendEndMark(3);

    EXPECT_EQ(chatHistoryOf(window),
              QStringList(
                  {"KIT>before", NOT_SENT, "BEDROOM is now at 198.18.0.3", "KIT>kept", NOT_SENT}));
    EXPECT_EQ(typedText(window), "later");
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "before"));
    EXPECT_EQ(bedroom->receive(ARRIVAL), endMark());
    EXPECT_EQ(attic->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "kept"));
    EXPECT_EQ(attic->receive(ARRIVAL), endMark());
}

// Another machine pretends to be BEDROOM: one forged presence and one forged chat line from
// its address open the window there. Once the real BEDROOM announces itself again, lines go
// to it, and the history shows the change of address.
TEST_F(ChatSending, AfterAForgedPresenceTheRealPeerGetsLinesOnceItAnnouncesItselfAgain)
{
    typeIntoChatWindow(window, "", Qt::Key_Escape);
    ASSERT_EQ(findChatSlot("BEDROOM"), -1);
    arrives(*attic, datagram(DG_PRESENCE, "BEDROOM"));
    arrives(*attic, datagram(DG_CHAT, "BEDROOM", "it is me"));
    ASSERT_NE(findChatSlot("BEDROOM"), -1) << "the forged line opened a window";
    HWND opened = chatSlots[findChatSlot("BEDROOM")].window;
    typeIntoChatWindow(opened, "one", Qt::Key_Return);

    arrives(*bedroom, datagram(DG_PRESENCE, "BEDROOM"));
    typeIntoChatWindow(opened, "two", Qt::Key_Return);
    sendEndMark(2);
    sendEndMark(3);

    EXPECT_EQ(chatHistoryOf(opened),
              QStringList({"BED>it is me", "KIT>one", "BEDROOM is now at 198.18.0.2", "KIT>two"}));
    EXPECT_EQ(attic->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "one"));
    EXPECT_EQ(attic->receive(ARRIVAL), endMark());
    EXPECT_EQ(bedroom->receive(ARRIVAL), datagram(DG_CHAT, KITCHEN, "two"));
    EXPECT_EQ(bedroom->receive(ARRIVAL), endMark());
}

} // namespace
