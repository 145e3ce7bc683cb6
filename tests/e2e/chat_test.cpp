#include "support/simulated_lan.h"

// Selecting a host with the mouse opens the host menu; its "Chat" opens "Chat Window (NAME)".
// A line typed there and sent with Enter goes to that host as one datagram, opens a chat
// window there, and shows on both sides as the first three letters of the writer's name, ">"
// and the text; the answer comes back the same way. Esc closes the window.
TEST_F(EndToEnd, ChatFromTheHostMenu)
{
    startLan(THREE_MACHINES);
    awaitEveryList(3);
    ProgramInstance& alpha = machine("ALPHA");
    ProgramInstance& bravo = machine("BRAVO");

    DesktopWindow alphaChat = openChat(alpha, 1, "BRAVO");
    keepScreenshot("chat-window-opened");

    sendChatLine(alphaChat, "hello bravo");
    CapturedDatagram line = awaitDatagram(1, CHAT, "ALPHA", TestNetwork::address(bravo.host()));
    EXPECT_EQ(line.payload(), "hello bravo");
    DesktopWindow bravoChat = awaitWindow(bravo, "chat window", shownTitled("Chat Window (ALPHA)"));
    std::vector<ScreenImage> sent = awaitChatLines(alpha, alphaChat, 1);
    std::vector<ScreenImage> received = awaitChatLines(bravo, bravoChat, 1);
    keepScreenshot("line-on-both-sides");
    EXPECT_TRUE(sent[0].sameInkAs(received[0])) << "ALPHA and BRAVO show the line differently";

    sendChatLine(bravoChat, "hi alpha");
    CapturedDatagram answer = awaitDatagram(1, CHAT, "BRAVO", TestNetwork::address(alpha.host()));
    EXPECT_EQ(answer.payload(), "hi alpha");
    sent = awaitChatLines(bravo, bravoChat, 2);
    received = awaitChatLines(alpha, alphaChat, 2);
    keepScreenshot("answer-on-both-sides");
    EXPECT_TRUE(sent[0].sameInkAs(received[0])) << "the first line changed";
    EXPECT_TRUE(sent[1].sameInkAs(received[1])) << "ALPHA and BRAVO show the answer differently";
    EXPECT_FALSE(sent[0].sameInkAs(sent[1])) << "the answer shows as the first line did";
    // Each line begins with its writer's prefix: "ALP>" and "BRA>" are drawn differently.
    ScreenImage alphaPrefix = sent[0].crop({0, 0, sent[0].width() / 8, sent[0].height()});
    ScreenImage bravoPrefix = sent[1].crop({0, 0, sent[1].width() / 8, sent[1].height()});
    EXPECT_FALSE(alphaPrefix.sameInkAs(bravoPrefix)) << "both lines start alike";

    desktop->click(alphaChat.rect.centerX(), alphaChat.rect.y + alphaChat.rect.height - 4);
    desktop->pressKeys({"Escape"});
    awaitNoWindow(alpha, "chat window", titled("Chat Window (BRAVO)"));
    keepScreenshot("chat-window-closed");
    EXPECT_TRUE(windowsOf(bravo, shownTitled("Chat Window (ALPHA)")).size() == 1)
        << "closing ALPHA's window closed BRAVO's";
}
