#include "support/simulated_lan.h"

namespace {

// A rung host shows its hosts window at once.
constexpr int SHOWN_BY_RING_MS = 3000;

} // namespace

// BRAVO's user has hidden the hosts window from the tray menu. A ring from ALPHA, sent from
// the host menu's "Ring" or from the "R" button of ALPHA's chat window with BRAVO, brings it
// back and takes the check mark off "Hide hosts window".
TEST_F(EndToEnd, RingShowsTheHiddenHostsWindow)
{
    startLan(THREE_MACHINES);
    awaitEveryList(3);
    ProgramInstance& alpha = machine("ALPHA");
    ProgramInstance& bravo = machine("BRAVO");
    std::string bravoAddress = TestNetwork::address(bravo.host());

    DesktopWindow menu = openTrayMenu(bravo);
    ScreenImage shownMenu = menuPicture(menu);
    chooseTrayItem(bravo, HIDE_HOSTS_ITEM);
    awaitNoWindow(bravo, "hosts window", shownTitled("Net Hosts"));
    keepScreenshot("bravo-hidden");

    std::size_t mark = bridge(1).count();
    menu = selectLine(alpha, 1);
    chooseHostMenuItem(alpha, menu, RING_ITEM);
    awaitDatagram(1, RING, "ALPHA", bravoAddress, mark);
    awaitWindow(bravo, "hosts window", shownTitled("Net Hosts"), SHOWN_BY_RING_MS);
    keepScreenshot("bravo-shown-by-ring");
    menu = openTrayMenu(bravo);
    EXPECT_TRUE(menuPicture(menu) == shownMenu)
        << "\"Hide hosts window\" kept its check mark after the ring";
    chooseTrayItem(bravo, HIDE_HOSTS_ITEM);
    awaitNoWindow(bravo, "hosts window", shownTitled("Net Hosts"));
    keepScreenshot("bravo-hidden-again");

    DesktopWindow chat = openChat(alpha, 1, "BRAVO");
    mark = bridge(1).count();
    pressRingButton(chat);
    awaitDatagram(1, RING, "ALPHA", bravoAddress, mark);
    awaitWindow(bravo, "hosts window", shownTitled("Net Hosts"), SHOWN_BY_RING_MS);
    keepScreenshot("bravo-shown-by-ring-button");
}
