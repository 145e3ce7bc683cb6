// Linux copies and Windows copies under Wine on one LAN: each lists the other, chats, rings and
// answers for its host report both ways, and the Windows copy keeps its settings in the user's
// own file, follows a chat peer to its new address and ends with code 0. What a Wine copy shows is
// read from its controls; what a Linux copy shows, from the screen; what each sends, from the
// bridge.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "res/resource_ids.h"
#include "support/child_process.h"
#include "support/mixed_lan.h"
#include "support/temporary_folder.h"
#include "support/test_peer.h"
#include "support/waiting.h"

namespace {

// An info window shows each line of the report as an item, its tab as a blank.
std::vector<std::string> reportItems(const std::string& report)
{
    std::vector<std::string> items;
    std::string item;
    for (char c : report) {
        if (c == '\n') {
            items.push_back(item);
            item.clear();
            continue;
        }
        item += c == '\t' ? ' ' : c;
    }
    return items;
}

// A profile file's lines without their line ends and without blank lines: Windows ends lines
// with CR LF and sets no blank line between sections, where the Linux build writes LF and one.
std::string profileLines(const std::filesystem::path& file)
{
    std::string lines;
    std::istringstream in(fileContents(file));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines += line + "\n";
    }
    return lines;
}

// A socket in a machine's host that is not the machine's own: it sends datagrams from the
// machine's address, as a forger on the LAN would.
class ForgedSource {
public:
    ForgedSource(TestNetwork& network, int host) : address(TestNetwork::address(host))
    {
        network.enter(host);
        socketHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = inet_addr(address.c_str());
        bind(socketHandle, reinterpret_cast<sockaddr*>(&local), sizeof local);
        network.leave();
    }
    ~ForgedSource() { close(socketHandle); }
    ForgedSource(const ForgedSource&) = delete;
    ForgedSource& operator=(const ForgedSource&) = delete;

    void sendTo(const std::string& destination, const std::string& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(6666);
        to.sin_addr.s_addr = inet_addr(destination.c_str());
        sendto(socketHandle, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to),
               sizeof to);
    }

    const std::string address;

private:
    int socketHandle = -1;
};

// A locale of the test's own, made by localedef into a folder that LOCPATH names: Wine takes
// its code page from the C library's locale, which must exist for it, and the machine need not
// have it installed. The Linux build reads only the locale's name.
class PrivateLocale {
public:
    explicit PrivateLocale(const std::string& name)
        : name_(name), folder_(makeTemporaryFolder("quillmere-locale-"))
    {
        const std::string language = name.substr(0, name.find('.'));
        HostProcess localedef = startProcess(
            {"/usr/bin/localedef", "-i", language, "-f", "UTF-8", (folder_ / name).string()});
        localedef.wait(60000);
        if (!std::filesystem::exists(folder_ / name / "LC_CTYPE"))
            failure_ = "localedef could not make " + name +
                " (scripts/setup.sh test installs "
                "the locales package): " +
                localedef.output();
    }
    ~PrivateLocale()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    PrivateLocale(const PrivateLocale&) = delete;
    PrivateLocale& operator=(const PrivateLocale&) = delete;

    const std::string& failure() const { return failure_; }
    std::vector<std::string> environment() const
    {
        return {"LANG=" + name_, "LC_ALL=" + name_, "LOCPATH=" + folder_.string()};
    }

private:
    std::string name_;
    std::filesystem::path folder_;
    std::string failure_;
};

// The same words typed on either build, in one locale on both desks.
struct SameWords {
    const char* name;
    const char* locale;
    std::string typed;       // UTF-8
    std::string onTheBridge; // in the locale's code page
};

void PrintTo(const SameWords& words, std::ostream* out)
{
    *out << words.name;
}

class MixedLanWords : public MixedLan, public testing::WithParamInterface<SameWords> { };

} // namespace

// Each build sends what its user typed in the code page of its locale, the same bytes, and
// shows the other's line as its own. ABCL and ABCW write with the same prefix, "ABC>", so the
// Linux copy's two lines, the Wine copy's and its own, must look alike.
TEST_P(MixedLanWords, PutTheSameBytesOnTheBridgeAndReadAsTyped)
{
    const SameWords& words = GetParam();
    PrivateLocale locale(words.locale);
    ASSERT_EQ(locale.failure(), "");
    startMixedLan({{"ABCL", false, MixedMachinePlan::PLACED, "", "1", locale.environment()},
                   {"ABCW", true, MixedMachinePlan::PLACED, "", "1", locale.environment()}});
    ProgramInstance& linux = machine("ABCL");
    WineMachine& wine = wineMachine("ABCW");
    awaitProbe(wine, {"lines", "Net Hosts"}, {"ABCL", "ABCW"});

    chooseWineHostMenuItem(wine, 0, CHAT_ITEM);
    sendWineChatLine(wine, "ABCL", words.typed);
    CapturedDatagram fromWine = awaitDatagram(1, CHAT, "ABCW", TestNetwork::address(linux.host()));
    EXPECT_EQ(fromWine.payload(), words.onTheBridge) << "the Wine copy's bytes";
    DesktopWindow linuxChat = awaitWindow(linux, "chat window", shownTitled("Chat Window (ABCW)"));
    awaitChatLines(linux, linuxChat, 1);

    sendChatLine(linuxChat, words.typed);
    CapturedDatagram fromLinux = awaitDatagram(1, CHAT, "ABCL", TestNetwork::address(wine.host()));
    EXPECT_EQ(fromLinux.payload(), words.onTheBridge) << "the Linux copy's bytes";

    const std::string line = "ABC>" + words.typed;
    awaitProbe(wine, {"lines", "Chat Window (ABCL)"}, {line, line});
    std::vector<ScreenImage> shown = awaitChatLines(linux, linuxChat, 2);
    keepScreenshot("same-words");
    EXPECT_TRUE(shown[0].sameInkAs(shown[1]))
        << "the Linux copy shows the Wine copy's line otherwise than its own";
}

INSTANTIATE_TEST_SUITE_P(Locales, MixedLanWords,
                         testing::Values(SameWords{"Western", "de_DE.UTF-8", "Grüße €",
                                                   "Gr\xFC\xDF"
                                                   "e \x80"},
                                         SameWords{"Cyrillic", "ru_RU.UTF-8", "Привет, мир €",
                                                   "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0 \x88"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MixedLan, EachListsTheOther)
{
    startLinuxAndWine();
    awaitListedLines(machine("LINA"), 2);
    awaitNamesInOrder(machine("LINA"), {"LINA", "WINB"});
    keepScreenshot("both-listed");
}

TEST_F(MixedLan, ChatGoesBothWays)
{
    startLinuxAndWine();
    ProgramInstance& linux = machine("LINA");
    WineMachine& wine = wineMachine("WINB");

    chooseWineHostMenuItem(wine, 0, CHAT_ITEM);
    sendWineChatLine(wine, "LINA", "hi from wine");
    CapturedDatagram line = awaitDatagram(1, CHAT, "WINB", TestNetwork::address(linux.host()));
    EXPECT_EQ(line.payload(), "hi from wine");
    awaitProbe(wine, {"lines", "Chat Window (LINA)"}, {"WIN>hi from wine"});
    DesktopWindow linuxChat = awaitWindow(linux, "chat window", shownTitled("Chat Window (WINB)"));
    awaitChatLines(linux, linuxChat, 1);

    sendChatLine(linuxChat, "hello from linux");
    CapturedDatagram answer = awaitDatagram(1, CHAT, "LINA", TestNetwork::address(wine.host()));
    EXPECT_EQ(answer.payload(), "hello from linux");
    awaitProbe(wine, {"lines", "Chat Window (LINA)"}, {"WIN>hi from wine", "LIN>hello from linux"});
    awaitChatLines(linux, linuxChat, 2);
    keepScreenshot("lines-on-both-sides");
}

// A ring brings the rung side's hidden hosts window back, on either build.
TEST_F(MixedLan, RingGoesBothWays)
{
    const std::string hidden = "[Host Window]\nX=" + std::to_string(WINE_PLACE_X) +
        "\nY=" + std::to_string(placeY(2)) + "\nHide=1\n";
    startMixedLan({{"LINA"}, {"WINB", true, hidden}});
    ProgramInstance& linux = machine("LINA");
    WineMachine& wine = wineMachine("WINB");
    awaitProbe(wine, {"shown", "Net Hosts"}, {"hidden"});

    awaitListedLines(linux, 2);
    DesktopWindow menu = selectLine(linux, 1);
    chooseHostMenuItem(linux, menu, RING_ITEM);
    awaitDatagram(1, RING, "LINA", TestNetwork::address(wine.host()));
    awaitProbe(wine, {"shown", "Net Hosts"}, {"shown"});

    openTrayMenu(linux);
    chooseTrayItem(linux, HIDE_HOSTS_ITEM);
    ASSERT_TRUE(waitFor([&] { return !hostsWindowShown(linux); })) << "LINA's window stays";
    chooseWineHostMenuItem(wine, 0, RING_ITEM);
    awaitDatagram(1, RING, "WINB", TestNetwork::address(linux.host()));
    EXPECT_TRUE(waitFor([&] { return hostsWindowShown(linux); }))
        << "LINA's hosts window did not come back";
    keepScreenshot("both-rung");
}

// Each shows the other's report exactly as it came over the wire, and each report names its
// own system: the Windows build's manifest lets Wine report the version it stands for.
TEST_F(MixedLan, InfoGoesBothWays)
{
    startLinuxAndWine();
    ProgramInstance& linux = machine("LINA");
    WineMachine& wine = wineMachine("WINB");

    chooseWineHostMenuItem(wine, 0, INFO_ITEM);
    CapturedDatagram linuxReport =
        awaitDatagram(1, INFO_REPLY, "LINA", TestNetwork::address(wine.host()));
    EXPECT_TRUE(std::regex_match(
        linuxReport.payload(),
        std::regex(
            "On since\t[^\t\n]+ [^\t\n]+\nOperating system\tLinux [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << linuxReport.payload();
    awaitProbe(wine, {"items", "Info Window (LINA)"}, reportItems(linuxReport.payload()));

    awaitListedLines(linux, 2);
    DesktopWindow menu = selectLine(linux, 1);
    chooseHostMenuItem(linux, menu, INFO_ITEM);
    CapturedDatagram wineReport =
        awaitDatagram(1, INFO_REPLY, "WINB", TestNetwork::address(linux.host()));
    EXPECT_TRUE(std::regex_match(
        wineReport.payload(),
        std::regex("On since\t[^\t\n]+ [^\t\n]+\nOperating system\tWindows NT 10\\.0\\.[0-9]+\n")))
        << wineReport.payload();
    DesktopWindow info = awaitWindow(linux, "info window", shownTitled("Info Window (WINB)"));
    awaitTextLines(linux, uncoveredControl(linux, info, infoList()), 2);
    keepScreenshot("both-reports");
}

// Without a file of the user's own, the settings an earlier installation saved in the Windows
// directory are the ones used; "Save preferences" writes them into the user's own file and
// leaves the old one alone. Exit ends the program with code 0.
TEST_F(MixedLan, WindowsCopyKeepsItsSettingsInTheUsersOwnFile)
{
    constexpr int OLD_X = 300;
    constexpr int OLD_Y = 400;
    const std::string oldFile =
        "[Host Window]\nX=" + std::to_string(OLD_X) + "\nY=" + std::to_string(OLD_Y) + "\n";
    startMixedLan({{"WINB", true, "", oldFile}});
    WineMachine& wine = wineMachine("WINB");
    ASSERT_EQ(fileContents(wine.userPreferencesFile()), "<missing>");
    ProbeAnswer place = awaitWineWindow(wine, {"rect", "Net Hosts"});
    ASSERT_EQ(place.lines.size(), 1u);
    EXPECT_EQ(place.lines[0].substr(0, place.lines[0].find(' ', place.lines[0].find(' ') + 1)),
              std::to_string(OLD_X) + " " + std::to_string(OLD_Y))
        << "the hosts window stands where the Windows directory's file puts it";

    chooseWineTrayItem(wine, SAVE_PREFERENCES_ITEM);
    const std::string saved = "[Host Window]\nX=" + std::to_string(OLD_X) +
        "\nY=" + std::to_string(OLD_Y) + "\nHide=0\n[Notify]\nPlay Wave=0\n";
    EXPECT_TRUE(waitFor([&] { return profileLines(wine.userPreferencesFile()) == saved; }))
        << fileContents(wine.userPreferencesFile());
    EXPECT_EQ(fileContents(wine.windowsPreferencesFile()), oldFile);

    chooseWineTrayItem(wine, EXIT_ITEM);
    EXPECT_EQ(wine.exitStatus(WINE_TIMEOUT_MS), 0);
}

// WINB sits on both networks, LINA on the first, LIND on the second. WINB starts on the first
// address of its "Network Interface" submenu, whichever network that is (Wine lists the
// addresses in an order of its own); choosing the other one moves it over: its presence goes
// out on the other network only, and its list holds that network's hosts.
TEST_F(MixedLan, InterfaceChoiceOnTheWindowsCopy)
{
    constexpr int EXPIRY_TIMEOUT_MS = 15000;
    startMixedLan({{"LINA"},
                   {"WINB", true, MixedMachinePlan::PLACED, "", "12"},
                   {"LIND", false, "", "", "2"}});
    WineMachine& wine = wineMachine("WINB");
    const std::map<int, std::vector<std::string>> listed = {{1, {"LINA", "WINB"}},
                                                            {2, {"LIND", "WINB"}}};
    int first = 0;
    ASSERT_TRUE(waitFor([&] {
        for (int network : {1, 2})
            if (bridge(network).waitFor(
                    [](const CapturedDatagram& d) {
                        return d.type() == PRESENCE && d.sender() == "WINB";
                    },
                    0))
                first = network;
        return first != 0;
    })) << "WINB announces itself on neither network";
    const int second = 3 - first;
    awaitProbe(wine, {"lines", "Net Hosts"}, listed.at(first));

    const std::size_t mark = bridge(second).count();
    chooseWineInterface(wine, 1);
    CapturedDatagram presence = awaitDatagram(second, PRESENCE, "WINB", "", mark);
    EXPECT_EQ(presence.source, TestNetwork::address(wine.host(), second));
    EXPECT_EQ(presence.destination, "255.255.255.255");
    awaitProbe(wine, {"lines", "Net Hosts"}, listed.at(second), EXPIRY_TIMEOUT_MS);
    keepScreenshot("winb-on-the-other-network");
    for (const CapturedDatagram& datagram : bridge(first).datagrams()) {
        if (datagram.sender() == "WINB") {
            EXPECT_LT(datagram.when, presence.when) << "WINB still sends on its first network";
        }
    }
}

// The Windows build, too, shows no report that it did not ask for, and answers a flood of
// requests from one address four times a second, whatever name they carry.
TEST_F(MixedLan, AWineCopyShowsNoUnaskedReportAndAnswersAFloodWithinItsBudget)
{
    constexpr int REQUESTS = 200;
    startLinuxAndWine();
    WineMachine& wine = wineMachine("WINB");
    const std::string wineAddress = TestNetwork::address(wine.host());
    ForgedSource forger(*network, machine("LINA").host());

    std::size_t mark = bridge1->count();
    forger.sendTo(wineAddress, datagram(INFO_REPLY, "LINA", "On since\tnever\nforged\n"));
    forger.sendTo(wineAddress, datagram(INFO_REQUEST, "LINA"));
    // The reply to the request comes after the forged report was read.
    awaitDatagram(1, INFO_REPLY, "WINB", forger.address, mark);
    EXPECT_EQ(probe(wine, {"shown", "Info Window (LINA)"}).status, 1)
        << "a report nobody asked for opened a window";

    // The request just answered opened this second's budget; the flood waits for the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    mark = bridge1->count();
    const auto start = std::chrono::steady_clock::now();
    for (int request = 0; request < REQUESTS; ++request)
        forger.sendTo(wineAddress, datagram(INFO_REQUEST, "LINA"));
    awaitDatagram(1, INFO_REPLY, "WINB", forger.address, mark);
    // Time for the rest of the flood to be read and any reply to it to cross the bridge.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    int replies = 0;
    std::vector<CapturedDatagram> seen = bridge1->datagrams();
    for (std::size_t at = mark; at < seen.size(); ++at)
        replies += seen[at].type() == INFO_REPLY && seen[at].sender() == "WINB" &&
            seen[at].destination == forger.address;
    const int budgets =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) + 1;
    EXPECT_GE(replies, 4);
    EXPECT_LE(replies, 4 * budgets) << REQUESTS << " requests over " << budgets << " budgets";
}

namespace {

// Presence of one name, every half second, from whichever of two sockets speaks for it now.
class Announcer {
public:
    Announcer(const std::string& name, const std::string& to, const TestPeer& first)
        : speaker(&first), thread([this, name, to] {
              while (!stop) {
                  {
                      std::lock_guard<std::mutex> hold(lock);
                      speaker->sendTo(to, datagram(PRESENCE, name));
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(500));
              }
          })
    {
    }
    ~Announcer()
    {
        stop = true;
        thread.join();
    }
    // From now on only the given socket announces the name: nothing the other one sent is
    // still on its way.
    void handTo(const TestPeer& next)
    {
        std::lock_guard<std::mutex> hold(lock);
        speaker = &next;
    }

private:
    std::mutex lock;
    const TestPeer* speaker;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

// The Windows build follows a chat peer as the Linux build does. Another machine speaks for
// PEER (a forged presence and a forged chat line from its address): the next line goes there
// and the history names the new address; once the real PEER announces itself again, lines go
// back to it, and the history says so too.
TEST_F(MixedLan, WindowsCopySendsWhereThePeerIsNowAndSaysWhenThatChanged)
{
    const std::string realAddress = "198.18.0.60";
    const std::string forgerAddress = "198.18.0.61";
    startLinuxAndWine();
    WineMachine& wine = wineMachine("WINB");
    const std::string wineAddress = TestNetwork::address(wine.host());
    for (const std::string& address : {realAddress, forgerAddress})
        ASSERT_EQ(network->run(wine.host(),
                               {"/usr/sbin/ip", "addr", "add", address + "/24", "dev", "eth0"}),
                  0);
    network->enter(wine.host());
    TestPeer real(realAddress);
    TestPeer forger(forgerAddress);
    network->leave();
    const auto arrival = std::chrono::seconds(10);
    const std::string history = "Chat Window (PEER)";

    Announcer presence("PEER", wineAddress, real);
    awaitProbe(wine, {"lines", "Net Hosts"}, {"LINA", "PEER", "WINB"});
    chooseWineHostMenuItem(wine, 1, CHAT_ITEM);
    sendWineChatLine(wine, "PEER", "one");
    EXPECT_EQ(real.receive(arrival), datagram(CHAT, "WINB", "one"));

    presence.handTo(forger);
    forger.sendTo(wineAddress, datagram(PRESENCE, "PEER"));
    forger.sendTo(wineAddress, datagram(CHAT, "PEER", "it is me"));
    awaitProbe(wine, {"lines", history}, {"WIN>one", "PEE>it is me"});
    sendWineChatLine(wine, "PEER", "two");
    EXPECT_EQ(forger.receive(arrival), datagram(CHAT, "WINB", "two"));
    awaitProbe(wine, {"lines", history},
               {"WIN>one", "PEE>it is me", "PEER is now at " + forgerAddress, "WIN>two"});

    presence.handTo(real);
    real.sendTo(wineAddress, datagram(PRESENCE, "PEER"));
    real.sendTo(wineAddress, datagram(CHAT, "PEER", "back"));
    awaitProbe(
        wine, {"lines", history},
        {"WIN>one", "PEE>it is me", "PEER is now at " + forgerAddress, "WIN>two", "PEE>back"});
    sendWineChatLine(wine, "PEER", "three");
    EXPECT_EQ(real.receive(arrival), datagram(CHAT, "WINB", "three"));
    awaitProbe(wine, {"lines", history},
               {"WIN>one", "PEE>it is me", "PEER is now at " + forgerAddress, "WIN>two", "PEE>back",
                "PEER is now at " + realAddress, "WIN>three"});
    EXPECT_FALSE(forger.receive(std::chrono::milliseconds(300))) << "nothing more to the forger";
}

// The Windows build opens the host menu as the Linux build does: at the pointer for a click,
// right under the selected line for a selection made with the keyboard, while the pointer still
// rests on the line clicked before; Escape closes it.
TEST_F(MixedLan, WindowsCopyOpensTheHostMenuUnderALineSelectedWithTheKeyboard)
{
    constexpr int SLACK = 3;
    startLinuxAndWine();
    WineMachine& wine = wineMachine("WINB");
    auto centre = [&](int line) {
        ProbeAnswer answer = awaitWineWindow(wine, {"line", "Net Hosts", std::to_string(line)});
        int x = 0;
        int y = 0;
        EXPECT_EQ(answer.lines.size(), 1u);
        if (!answer.lines.empty())
            std::istringstream(answer.lines[0]) >> x >> y;
        return std::pair<int, int>(x, y);
    };
    const auto [firstX, firstY] = centre(0);
    const auto [secondX, secondY] = centre(1);
    const int lineHeight = secondY - firstY;
    ASSERT_GT(lineHeight, 0);

    clickAt(awaitWineWindow(wine, {"line", "Net Hosts", "0"}));
    std::optional<DesktopWindow> clicked = wineMenu(wine.pid(), 5000);
    ASSERT_TRUE(clicked) << "the click opened no host menu";
    EXPECT_LE(std::abs(clicked->rect.x - firstX), SLACK) << "at the pointer";
    EXPECT_LE(std::abs(clicked->rect.y - firstY), SLACK) << "at the pointer";
    desktop->pressKeys({"Escape"});
    awaitNoWineMenu(wine.pid());

    desktop->pressKeys({"Down"});
    std::optional<DesktopWindow> keyed = wineMenu(wine.pid(), 5000);
    ASSERT_TRUE(keyed) << "Down opened no host menu";
    EXPECT_LE(std::abs(keyed->rect.y - (secondY + lineHeight / 2)), SLACK)
        << "right under the second line, whose centre is at " << secondY;
    EXPECT_LT(keyed->rect.x, secondX) << "at the line's left";
    keepScreenshot("host-menu-under-the-line");
    desktop->pressKeys({"Escape"});
    awaitNoWineMenu(wine.pid());
}

// The tray menu as Windows documents it for a notification icon: the right button opens it as
// the left does, the program has taken the foreground while it is open, so a click elsewhere
// closes it without a choice, and it opens again at the next click, where an item is chosen.
TEST_F(MixedLan, WindowsTrayMenuOpensWithTheRightButtonInTheForeground)
{
    constexpr int RIGHT_BUTTON = 3;
    constexpr int DISMISS_X = 5;
    startMixedLan({{"WINB", true}});
    WineMachine& wine = wineMachine("WINB");

    openWineTrayMenu(wine, RIGHT_BUTTON);
    awaitProbe(wine, {"active", "Net Hosts"}, {"active"});
    desktop->click(DISMISS_X, TestDesktop::SCREEN_HEIGHT / 2);
    awaitNoWineMenu(wine.pid());
    EXPECT_EQ(wine.exitStatus(0), -1) << "the click elsewhere chose an item";

    chooseWineTrayItem(wine, EXIT_ITEM, RIGHT_BUTTON);
    EXPECT_EQ(wine.exitStatus(WINE_TIMEOUT_MS), 0) << "Exit from the reopened menu";
}

// The tray menu takes the keyboard once the program has taken the foreground before it opens:
// Escape closes it without a choice, and the program runs on; Up in a menu without a selection
// stands on its last item, "Exit", and each further Up on the item before, past the separator
// ("About...", then "Save preferences"); Enter chooses the item. Under Wine the X keyboard focus
// stays with the window manager's own window whatever the program makes its foreground (measured:
// icewm's IceTopWin), so keys from the X keyboard never reach Wine. The keys are handed to the
// hosts window instead, where Windows has the keyboard focus; Wine routes them, as Windows does,
// by its own foreground: to the menu only when the program has taken the foreground.
TEST_F(MixedLan, WindowsTrayMenuClosesWithEscapeAndChoosesWithUpAndEnter)
{
    constexpr int RIGHT_BUTTON = 3;
    startMixedLan({{"WINB", true}});
    WineMachine& wine = wineMachine("WINB");
    const DesktopWindow hosts = awaitWindowOf(wine.pid(), "hosts window", shownTitled("Net Hosts"));

    openWineTrayMenu(wine, RIGHT_BUTTON);
    desktop->sendKeysTo(hosts, {"Escape"});
    awaitNoWineMenu(wine.pid());
    EXPECT_EQ(wine.exitStatus(0), -1) << "Escape chose an item";
    awaitProbe(wine, {"shown", "Net Hosts"}, {"shown"});

    // Only "Save preferences" writes the two settings that the placed file lacks.
    ASSERT_EQ(profileLines(wine.userPreferencesFile()).find("Play Wave="), std::string::npos);
    openWineTrayMenu(wine, RIGHT_BUTTON);
    desktop->sendKeysTo(hosts, {"Up", "Up", "Up", "Return"});
    awaitNoWineMenu(wine.pid());
    EXPECT_TRUE(waitFor([&] {
        return profileLines(wine.userPreferencesFile()).find("Play Wave=0\n") != std::string::npos;
    })) << "Up three times and Enter did not choose \"Save preferences\": the file holds\n"
        << fileContents(wine.userPreferencesFile());
    EXPECT_EQ(wine.exitStatus(0), -1) << "Up three times and Enter ended the program";

    openWineTrayMenu(wine, RIGHT_BUTTON);
    desktop->sendKeysTo(hosts, {"Up", "Return"});
    EXPECT_EQ(wine.exitStatus(WINE_TIMEOUT_MS), 0) << "Up and Enter did not choose \"Exit\"";
}

// A screen reader asks a control for its accessible object and reads its name: the lists,
// the input line and the one-letter buttons carry the names the Linux build gives them.
TEST_F(MixedLan, WindowsControlsCarryTheirAccessibleNames)
{
    struct NamedControl {
        const char* window;
        int id;
        const char* name;
    };
    const NamedControl controls[] = {
        {"Net Hosts", IDC_LIST, "Hosts"},
        {"Chat Window (LINA)", IDC_LIST, "Chat history"},
        {"Chat Window (LINA)", IDC_CHAT_EDIT, "Message"},
        {"Chat Window (LINA)", IDOK, "Send"},
        {"Chat Window (LINA)", IDC_RING_BUTTON, "Ring"},
        {"Info Window (WINB)", IDC_LIST, "Host report"},
    };
    startLinuxAndWine();
    WineMachine& wine = wineMachine("WINB");
    chooseWineHostMenuItem(wine, 1, INFO_ITEM);
    awaitWineWindow(wine, {"shown", "Info Window (WINB)"});
    chooseWineHostMenuItem(wine, 0, CHAT_ITEM);
    awaitWineWindow(wine, {"shown", "Chat Window (LINA)"});
    for (const NamedControl& control : controls)
        EXPECT_EQ(probe(wine, {"name", control.window, std::to_string(control.id)}).lines,
                  std::vector<std::string>{control.name})
            << control.window << ", control " << control.id;
}

// Installing over a running copy, as an upgrade does: the installer asks the copy to exit as
// its Exit item does, and the copy ends with code 0 before its files are replaced. The
// installed program starts; installing again over it, choosing nothing, closes it the same way
// and keeps the installation for everyone or for the user alone as it was; the uninstaller
// closes it too, then removes the installation and leaves the user's own preferences.
struct InstallationFor {
    const char* name;
    const char* option;
    bool everyone;
};

void PrintTo(const InstallationFor& installation, std::ostream* out)
{
    *out << installation.name;
}

class MixedLanInstaller : public MixedLan, public testing::WithParamInterface<InstallationFor> { };

TEST_P(MixedLanInstaller, InstallerAndUninstallerCloseARunningCopyFirst)
{
    constexpr int INSTALL_TIMEOUT_MS = 60000;
    const char* installer = std::getenv("QUILLMERE_WINDOWS_INSTALLER");
    ASSERT_TRUE(installer != nullptr && std::filesystem::exists(installer))
        << "the installer was not made: nsis is not installed (scripts/setup.sh test installs it)";
    startMixedLan({{"WINB", true}});
    WineMachine& wine = wineMachine("WINB");
    const bool everyone = GetParam().everyone;
    const std::filesystem::path installed = installationFolder(wine.prefix(), everyone);
    const std::string folder = windowsInstallationFolder(wine.prefix(), everyone);
    auto install = [&](const char* option) {
        std::vector<std::string> command = {std::string("Z:") + installer, "/S"};
        if (option != nullptr)
            command.push_back(option);
        HostProcess run = wine.startWindowsProgram(*network, command);
        EXPECT_EQ(run.wait(INSTALL_TIMEOUT_MS), 0) << "the installer failed";
    };

    install(GetParam().option);
    EXPECT_EQ(wine.exitStatus(WINE_TIMEOUT_MS), 0) << "the running copy was not asked to exit";
    ASSERT_TRUE(std::filesystem::exists(installed / "quillmere.exe"));

    std::optional<HostProcess> copy =
        wine.startWindowsProgram(*network, {folder + "\\quillmere.exe"});
    awaitProbe(wine, {"shown", "Net Hosts"}, {"shown"});
    install(nullptr);
    EXPECT_EQ(copy->wait(WINE_TIMEOUT_MS), 0) << "the installed copy was not asked to exit";
    EXPECT_TRUE(std::filesystem::exists(installed / "quillmere.exe"));
    EXPECT_EQ(fileContents(wine.prefix() / (everyone ? "user.reg" : "system.reg"))
                  .find("Uninstall\\\\Quillmere]"),
              std::string::npos)
        << "the upgrade installed Quillmere the other way";

    copy.emplace(wine.startWindowsProgram(*network, {folder + "\\quillmere.exe"}));
    awaitProbe(wine, {"shown", "Net Hosts"}, {"shown"});
    HostProcess uninstall = wine.startWindowsProgram(*network, {folder + "\\Uninstall.exe", "/S"});
    EXPECT_EQ(uninstall.wait(INSTALL_TIMEOUT_MS), 0);
    EXPECT_EQ(copy->wait(WINE_TIMEOUT_MS), 0) << "the uninstaller did not close the copy";
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(installed); },
                        std::chrono::milliseconds(INSTALL_TIMEOUT_MS)))
        << "the installation stays";
    EXPECT_NE(fileContents(wine.userPreferencesFile()), "<missing>")
        << "the user's own preferences went with the program";
}

INSTANTIATE_TEST_SUITE_P(Users, MixedLanInstaller,
                         testing::Values(InstallationFor{"Everyone", "/ALLUSERS", true},
                                         InstallationFor{"Me", "/CURRENTUSER", false}),
                         [](const testing::TestParamInfo<InstallationFor>& info) {
                             return info.param.name;
                         });
