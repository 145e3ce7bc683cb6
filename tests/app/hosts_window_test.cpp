// The hosts window procedure in the running program: the tick, the splash panel's life, the
// socket notification and the command table.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "app/splash_panel.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "net/network.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/program_in_process.h"
#include "support/table_rows.h"
#include "support/test_peer.h"
#include "talk/chat_windows.h"

namespace {

using inprocess::onGui;

constexpr const char* OWN_NAME = ProgramAndPeer::OWN_NAME;
constexpr const char* PEER_NAME = ProgramAndPeer::PEER_NAME;

void runWithoutNetwork(const std::function<void()>& driver)
{
    EXPECT_EQ(inprocess::runWithoutNetwork(driver), 0);
}

HWND currentSplash()
{
    return onGui([] { return splashPanel; });
}

std::string splashInfo()
{
    return onGui([] {
        char text[SPLASH_TEXT_SIZE] = "";
        GetDlgItemTextA(splashPanel, IDC_SPLASH_INFO, text, sizeof(text));
        return std::string(text);
    });
}

TEST(Tick, SendsOnePresenceAndCountsOneAlsoWithNoHosts)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    OutgoingCapture capture("eth0");
    int exitCode = inprocess::runStarted([&] {
        capture.drain(std::chrono::milliseconds(100));
        ASSERT_EQ(onGui([] { return hostTable.count(); }), 0);
        for (int round = 0; round < 2; ++round) {
            std::uint32_t before = onGui([] { return tickCount; });
            inprocess::tick();
            EXPECT_EQ(onGui([] { return tickCount; }), before + 1);
            std::vector<std::string> sent = capture.drain(std::chrono::milliseconds(300));
            EXPECT_EQ(sent, std::vector<std::string>{datagram(DG_PRESENCE, OWN_NAME)})
                << "round " << round;
        }
        EXPECT_TRUE(onGui([] { return hostTable.contains(OWN_NAME); }))
            << "the own broadcast comes back and lists this host";
    });
    EXPECT_EQ(exitCode, 0);
}

TEST(Splash, StartUpPanelGoesOnTheSecondTick)
{
    ConfigHome home;
    runWithoutNetwork([] {
        HWND panel = currentSplash();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(inprocess::splashStatus(), "Starting net and waiting for hosts...");
        inprocess::tick();
        EXPECT_EQ(currentSplash(), panel);
        EXPECT_EQ(onGui([] { return splashTickSeen; }), 1);
        inprocess::tick();
        EXPECT_EQ(currentSplash(), nullptr);
        EXPECT_EQ(onGui([] { return splashTickSeen; }), 0);
        EXPECT_FALSE(onGui([&] { return IsWindow(panel); }));
    });
}

TEST(Splash, AboutWhileAPanelExistsChangesNothing)
{
    ConfigHome home;
    runWithoutNetwork([] {
        HWND panel = currentSplash();
        inprocess::tick();
        EXPECT_EQ(inprocess::command(IDM_ABOUT), 0);
        EXPECT_EQ(currentSplash(), panel);
        EXPECT_EQ(onGui([] { return splashTickSeen; }), 1);
        EXPECT_EQ(inprocess::splashStatus(), "Starting net and waiting for hosts...");
        inprocess::tick();
        EXPECT_EQ(currentSplash(), nullptr) << "About did not restart the panel's life";
    });
}

TEST(Splash, AboutShowsAPanelRunningThatGoesOnItsSecondTick)
{
    ConfigHome home;
    runWithoutNetwork([] {
        inprocess::tick();
        inprocess::tick();
        ASSERT_EQ(currentSplash(), nullptr);
        EXPECT_EQ(inprocess::command(IDM_ABOUT), 0);
        ASSERT_NE(currentSplash(), nullptr);
        EXPECT_EQ(inprocess::splashStatus(), "Running...");
        std::regex about("Quillmere II\n[^\n]+\nBuilt on: [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}, "
                         "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
        EXPECT_TRUE(std::regex_match(splashInfo(), about)) << splashInfo();
        inprocess::tick();
        EXPECT_NE(currentSplash(), nullptr);
        inprocess::tick();
        EXPECT_EQ(currentSplash(), nullptr);
    });
}

TEST(SocketNotification, SetsRunningWhileAPanelExists)
{
    ConfigHome home;
    runWithoutNetwork([] {
        // With no socket the read fails and the datagram is dropped; the status still changes.
        onGui([] { SendMessageA(hostsWindow, WM_SOCKET_NOTIFY, 0, 0); });
        EXPECT_EQ(inprocess::splashStatus(), "Running...");
        inprocess::tick();
        inprocess::tick();
        onGui([] { SendMessageA(hostsWindow, WM_SOCKET_NOTIFY, 0, 0); });
        EXPECT_EQ(currentSplash(), nullptr) << "no panel comes back for a datagram";
    });
}

struct CommandResult {
    const char* label;
    unsigned id;
    unsigned notificationCode;
    long result;
};

void PrintTo(const CommandResult& row, std::ostream* out)
{
    *out << row.label;
}

// With no local address, 1000 is no interface item.
const CommandResult COMMAND_RESULTS[] = {
    {"PlayWave", IDM_PLAY_WAVE, 0, 1},
    {"SavePreferences", IDM_SAVE_PREFS, 0, 0},
    {"HideHosts", IDM_HIDE_HOSTS, 0, 0},
    {"About", IDM_ABOUT, 0, 0},
    {"Ring", IDM_RING, 0, 1},
    {"Info", IDM_INFO, 0, 1},
    {"Chat", IDM_CHAT, 0, 1},
    {"ListOtherNotification", IDC_LIST, 2, 1},
    {"ListNoNotification", IDC_LIST, 0, 1},
    {"Unknown", 999, 0, 0},
    {"FirstInterfaceWithoutAddresses", IDM_INTERFACE_FIRST, 0, 0},
    {"StandardOk", IDOK, 0, 0},
    {"Highest", 0xffff, 0, 0},
    {"Exit", IDM_EXIT, 0, 1},
};

class Command : public testing::TestWithParam<CommandResult> { };

TEST_P(Command, GivesItsResult)
{
    ConfigHome home;
    runWithoutNetwork([] {
        const CommandResult& row = GetParam();
        EXPECT_EQ(inprocess::command(row.id, row.notificationCode), row.result);
    });
}

INSTANTIATE_TEST_SUITE_P(Table, Command, testing::ValuesIn(COMMAND_RESULTS),
                         rowLabel<CommandResult>);

TEST(Command, IdentifierIsTheLowWordOnly)
{
    ConfigHome home;
    runWithoutNetwork([] {
        inprocess::tick();
        inprocess::tick();
        LRESULT result =
            onGui([] { return SendMessageA(hostsWindow, WM_COMMAND, MAKELONG(IDM_ABOUT, 7), 0); });
        EXPECT_EQ(result, 0);
        EXPECT_NE(currentSplash(), nullptr) << "51682 arrived whole";
    });
}

// The host menu's commands act on the host selected when they run.
TEST(HostMenuCommands, ReachTheSelectedHostWhileItIsKnown)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    const TestPeer& peer = *hosts.peer;
    auto own = [](int type) { return datagram(type, OWN_NAME); };
    int exitCode = inprocess::runStarted([&] {
        onGui([] {
            hostTable.addOrUpdate(PEER_NAME, inet_addr(ProgramAndPeer::peerAddress().c_str()),
                                  tickCount);
            std::snprintf(selectedHost, sizeof(selectedHost), "%s", PEER_NAME);
        });
        EXPECT_EQ(inprocess::command(IDM_RING), 1);
        EXPECT_EQ(peer.receive(std::chrono::seconds(2)), own(DG_RING));
        EXPECT_EQ(inprocess::command(IDM_INFO), 1);
        EXPECT_EQ(peer.receive(std::chrono::seconds(2)), own(DG_INFO_REQUEST));

        EXPECT_EQ(inprocess::command(IDM_CHAT), 1);
        int slot = onGui([] { return findChatSlot(PEER_NAME); });
        EXPECT_NE(slot, -1);
        EXPECT_EQ(inprocess::command(IDM_CHAT), 1);
        EXPECT_EQ(onGui([] { return findChatSlot(PEER_NAME); }), slot) << "no second window";

        onGui([] { hostTable.remove(PEER_NAME); });
        EXPECT_EQ(inprocess::command(IDM_RING), 1);
        EXPECT_EQ(inprocess::command(IDM_INFO), 1);
        EXPECT_EQ(peer.receive(std::chrono::milliseconds(300)), std::nullopt)
            << "nothing goes to a host that expired";
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
