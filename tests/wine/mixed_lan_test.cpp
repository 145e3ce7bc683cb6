// Linux copies and Windows copies under Wine on one LAN: each lists the other, chats, rings and
// answers for its host report both ways, and the Windows copy keeps its settings in the user's
// own file and ends with code 0. What a Wine copy shows is read from its controls; what a Linux
// copy shows, from the screen; what each sends, from the bridge.
#include <map>
#include <regex>
#include <sstream>

#include "res/resource_ids.h"
#include "support/child_process.h"
#include "wine/mixed_lan.h"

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

} // namespace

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
    awaitTextLines(linux, uncoveredControl(linux, info, INFO_LIST), 2);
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
// installed program starts; installing again over it closes it the same way, and so does the
// uninstaller, which then removes the installation and leaves the user's own preferences.
TEST_F(MixedLan, InstallerAndUninstallerCloseARunningCopyFirst)
{
    constexpr int INSTALL_TIMEOUT_MS = 60000;
    const char* installer = std::getenv("QUILLMERE_WINDOWS_INSTALLER");
    ASSERT_TRUE(installer != nullptr && std::filesystem::exists(installer))
        << "the installer was not made: nsis is not installed (scripts/setup.sh test installs it)";
    startMixedLan({{"WINB", true}});
    WineMachine& wine = wineMachine("WINB");
    const std::filesystem::path installed =
        wine.prefix() / "drive_c" / "Program Files" / "Quillmere";
    const std::string installedProgram = "C:\\Program Files\\Quillmere\\quillmere.exe";
    auto install = [&] {
        HostProcess run = wine.startWindowsProgram(*network, {std::string("Z:") + installer, "/S"});
        EXPECT_EQ(run.wait(INSTALL_TIMEOUT_MS), 0) << "the installer failed";
    };

    install();
    EXPECT_EQ(wine.exitStatus(WINE_TIMEOUT_MS), 0) << "the running copy was not asked to exit";
    ASSERT_TRUE(std::filesystem::exists(installed / "quillmere.exe"));

    std::optional<HostProcess> copy = wine.startWindowsProgram(*network, {installedProgram});
    awaitProbe(wine, {"shown", "Net Hosts"}, {"shown"});
    install();
    EXPECT_EQ(copy->wait(WINE_TIMEOUT_MS), 0) << "the installed copy was not asked to exit";
    EXPECT_TRUE(std::filesystem::exists(installed / "quillmere.exe"));

    copy.emplace(wine.startWindowsProgram(*network, {installedProgram}));
    awaitProbe(wine, {"shown", "Net Hosts"}, {"shown"});
    HostProcess uninstall =
        wine.startWindowsProgram(*network, {"C:\\Program Files\\Quillmere\\Uninstall.exe", "/S"});
    EXPECT_EQ(uninstall.wait(INSTALL_TIMEOUT_MS), 0);
    EXPECT_EQ(copy->wait(WINE_TIMEOUT_MS), 0) << "the uninstaller did not close the copy";
    EXPECT_TRUE(waitFor([&] { return !std::filesystem::exists(installed); },
                        std::chrono::milliseconds(INSTALL_TIMEOUT_MS)))
        << "the installation stays";
    EXPECT_NE(fileContents(wine.userPreferencesFile()), "<missing>")
        << "the user's own preferences went with the program";
}
