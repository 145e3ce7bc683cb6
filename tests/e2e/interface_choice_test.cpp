#include "support/simulated_lan.h"

namespace {

// Hosts of the first network leave the list once they fall silent there: within 9 seconds.
constexpr int EXPIRY_TIMEOUT_MS = 15000;

} // namespace

// BRAVO sits on both networks and starts on its first address, with CHARLIE and ALPHA; DELTA
// is alone on the second network. Choosing BRAVO's second address from "Network Interface"
// moves it over: its presence goes out on the second network only, DELTA lists it, the first
// network's machines drop it, and its own list holds only the second network's hosts.
TEST_F(EndToEnd, InterfaceChoice)
{
    startLan({{"CHARLIE"}, {"ALPHA"}, {"BRAVO", "12"}, {"DELTA", "2"}});
    ProgramInstance& bravo = machine("BRAVO");
    ProgramInstance& delta = machine("DELTA");
    for (const char* name : {"CHARLIE", "ALPHA", "BRAVO"})
        awaitListedLines(machine(name), 3);
    awaitListedLines(delta, 1);
    keepScreenshot("bravo-on-first-network");

    DesktopWindow trayMenu = openTrayMenu(bravo);
    desktop->pressKeys({"Down", "Down", "Down", "Right"});
    DesktopWindow addresses =
        awaitWindow(bravo, "Network Interface submenu", [&](const DesktopWindow& window) {
            return window.id != trayMenu.id && shownMenu()(window);
        });
    keepScreenshot("interface-submenu");
    std::size_t secondMark = bridge(2).count();
    // Its two items share its height: the second address is the lower half.
    desktop->click(addresses.rect.centerX(), addresses.rect.y + addresses.rect.height * 3 / 4);
    awaitMenuClosed(bravo);

    CapturedDatagram presence = awaitDatagram(2, PRESENCE, "BRAVO", "", secondMark);
    EXPECT_EQ(presence.source, TestNetwork::address(bravo.host(), 2));
    EXPECT_EQ(presence.destination, "255.255.255.255");

    HostsListView bravoList = awaitListedLines(bravo, 2, EXPIRY_TIMEOUT_MS);
    HostsListView deltaList = awaitListedLines(delta, 2);
    for (const char* name : {"CHARLIE", "ALPHA"})
        awaitListedLines(machine(name), 2, EXPIRY_TIMEOUT_MS);
    keepScreenshot("bravo-on-second-network");
    EXPECT_TRUE(bravoList.picture.sameInkAs(deltaList.picture))
        << "BRAVO and DELTA list different hosts";

    awaitNamesInOrder(bravo, {"BRAVO", "DELTA"});
    keepScreenshot("info-for-each-line");

    // After the switch, BRAVO sends nothing more on the first network: no presence, and
    // the info requests went to DELTA on the second.
    for (const CapturedDatagram& datagram : bridge(1).datagrams())
        if (datagram.sender() == "BRAVO")
            EXPECT_LT(datagram.when, presence.when) << "BRAVO still sends on the first network";
}
