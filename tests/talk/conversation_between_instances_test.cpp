// Conversations between two running instances of the program, ALPHA and BRAVO, each the
// whole program (start-up, ticks, presence, its own main loop) in a test host of its own,
// driven as a user would drive it. Each instance is a copy of this test program running
// just the current test in the role its host gives it.
#include <gtest/gtest.h>

#include <QString>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "hosts/host_table.h"
#include "net/datagram_dispatch.h"
#include "platform/kernel.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/conversation_support.h"
#include "support/program_in_process.h"
#include "support/test_desktop.h"
#include "support/test_network.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* ROLE = "QUILLMERE_TALK_ROLE";
// Presence goes out on the first tick, three seconds after start-up.
constexpr auto PEER_HEARD = 15s;

bool inRole(const char* name)
{
    const char* role = std::getenv(ROLE);
    return role != nullptr && std::strcmp(role, name) == 0;
}

bool inAnyRole()
{
    return std::getenv(ROLE) != nullptr;
}

// Runs this test in both hosts, ALPHA in 1 and BRAVO in 2, and waits for both to finish.
void runBothInstances()
{
    TestNetwork net({{"ALPHA"}, {"BRAVO"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string program = std::filesystem::read_symlink("/proc/self/exe");
    HostProcess alpha = net.start(1, {program, filter}, {std::string(ROLE) + "=ALPHA"});
    HostProcess bravo = net.start(2, {program, filter}, {std::string(ROLE) + "=BRAVO"});
    EXPECT_EQ(alpha.wait(60000), 0) << alpha.output();
    EXPECT_EQ(bravo.wait(60000), 0) << bravo.output();
    for (const HostProcess* instance : {&alpha, &bravo}) {
        if (instance->output().find("[  SKIPPED ]") != std::string::npos)
            GTEST_SKIP() << instance->output();
    }
}

void waitToHear(const char* peer)
{
    ASSERT_TRUE(inprocess::waitUntil([&] { return hostTable.contains(peer); }, PEER_HEARD))
        << peer << " was never heard";
}

// The user picks the peer in the hosts list and chooses a host menu command.
void chooseForHost(const char* peer, WORD command)
{
    inprocess::onGui([&] { lstrcpynA(selectedHost, peer, sizeof selectedHost); });
    inprocess::command(command);
}

HWND chatWindowWith(const char* peer)
{
    return inprocess::onGui([&] {
        int slot = findChatSlot(peer);
        return slot == -1 ? HWND{} : chatSlots[slot].window;
    });
}

// Real key presses, which the program's own main loop hands to the chat window.
void typeLine(HWND chatWindow, const QString& text)
{
    inprocess::onGui([&] {
        QWidget* edit = controlOf(chatWindow, IDC_CHAT_EDIT);
        for (QChar character : text)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(character),
                                Qt::NoModifier);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

bool historyShows(const char* peer, const QStringList& lines)
{
    return inprocess::waitUntil(
        [&] {
            int slot = findChatSlot(peer);
            return slot != -1 && chatHistoryOf(chatSlots[slot].window) == lines;
        },
        PEER_HEARD);
}

// In the test process, runs the test in both instances. In an instance, runs the program:
// ALPHA hears BRAVO and is heard, chooses the host menu command for BRAVO and goes on with
// alphaThen; BRAVO runs bravo.
void converse(WORD command, const std::function<void()>& alphaThen,
              const std::function<void()>& bravo)
{
    if (!inAnyRole()) {
        runBothInstances();
        return;
    }
    ConfigHome config;
    int exitCode = inprocess::runProgram([&] {
        if (!inRole("ALPHA")) {
            bravo();
            return;
        }
        // BRAVO takes datagrams only from hosts it has heard: once ALPHA hears its own
        // presence, that presence has reached BRAVO too.
        waitToHear("BRAVO");
        waitToHear("ALPHA");
        chooseForHost("BRAVO", command);
        alphaThen();
    });
    EXPECT_EQ(exitCode, 0);
}

TEST(BetweenInstances, ChatGoesBothWays)
{
    converse(
        IDM_CHAT,
        [] {
            typeLine(chatWindowWith("BRAVO"), "hello");
            EXPECT_TRUE(historyShows("BRAVO", {"ALP>hello", "BRA>hi back"}));
        },
        [] {
            ASSERT_TRUE(historyShows("ALPHA", {"ALP>hello"}));
            typeLine(chatWindowWith("ALPHA"), "hi back");
            EXPECT_TRUE(historyShows("ALPHA", {"ALP>hello", "BRA>hi back"}));
            // ALPHA must still hear BRAVO when the line arrives.
            std::this_thread::sleep_for(1s);
        });
}

bool hideChecked()
{
    return (GetMenuState(trayMenu, IDM_HIDE_HOSTS, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

// BRAVO's user hid its hosts window, on a desktop with a notification area; ALPHA rings.
TEST(BetweenInstances, RingShowsTheOthersHiddenHostsWindow)
{
    if (!inRole("BRAVO")) {
        converse(
            IDM_RING, [] {}, [] {});
        return;
    }
    ConfigHome config;
    config.write(PREFERENCES_FILE, "[Host Window]\nHide=1\n");
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << "no desktop to hide the hosts window on: " << desktop.skipReason();
    int exitCode = inprocess::runProgram([] {
        inprocess::waitForStartup();
        ASSERT_TRUE(
            inprocess::onGui([] { return trayIconAdded && !IsWindowVisible(hostsWindow); }));
        ASSERT_TRUE(
            inprocess::waitUntil([] { return IsWindowVisible(hostsWindow) != 0; }, PEER_HEARD));
        EXPECT_FALSE(inprocess::onGui(hideChecked));
    });
    EXPECT_EQ(exitCode, 0);
}

// ALPHA asks BRAVO; BRAVO answers, and ALPHA shows the report's two lines.
TEST(BetweenInstances, InfoOpensAWindowWithTheTwoLinesOfTheOthersReport)
{
    converse(
        IDM_INFO,
        [] {
            ASSERT_TRUE(
                inprocess::waitUntil([] { return findInfoSlot("BRAVO") != -1; }, PEER_HEARD));
            QStringList items = inprocess::onGui(
                [] { return infoItemsOf(infoSlots[findInfoSlot("BRAVO")].window); });
            ASSERT_EQ(items.size(), 2);
            EXPECT_TRUE(items[0].startsWith("On since "));
            EXPECT_TRUE(items[1].startsWith("Operating system Linux "));
        },
        [] {
            // The request is answered as it is read.
            EXPECT_TRUE(inprocess::waitUntil(
                [] { return static_cast<unsigned char>(receiveBuffer[0]) == DG_INFO_REQUEST; },
                PEER_HEARD));
        });
}

} // namespace
