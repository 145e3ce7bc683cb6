#include "support/simulated_lan.h"

#include <regex>

// The host menu's "Info" asks the selected host for its report; the answer, two lines that say
// since when the program runs there and which system the machine runs, opens "Info Window
// (NAME)" on the asking side, one report line per list line, and nothing on the other side.
TEST_F(EndToEnd, InfoFromTheHostMenu)
{
    startLan(THREE_MACHINES);
    awaitEveryList(3);
    ProgramInstance& alpha = machine("ALPHA");
    ProgramInstance& charlie = machine("CHARLIE");

    std::size_t mark = bridge(1).count();
    DesktopWindow menu = selectLine(alpha, 2);
    chooseHostMenuItem(alpha, menu, INFO_ITEM);
    CapturedDatagram request =
        awaitDatagram(1, INFO_REQUEST, "ALPHA", TestNetwork::address(charlie.host()), mark);
    EXPECT_EQ(request.payload(), "");
    CapturedDatagram reply =
        awaitDatagram(1, INFO_REPLY, "CHARLIE", TestNetwork::address(alpha.host()), mark);
    EXPECT_TRUE(std::regex_match(
        reply.payload(),
        std::regex(
            "On since\t[^\t\n]+ [^\t\n]+\nOperating system\tLinux [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << reply.payload();

    DesktopWindow info = awaitWindow(alpha, "info window", shownTitled("Info Window (CHARLIE)"));
    std::vector<ScreenImage> lines =
        awaitTextLines(alpha, uncoveredControl(alpha, info, infoList()), 2);
    keepScreenshot("info-window");
    EXPECT_FALSE(lines[0].sameInkAs(lines[1]));
    EXPECT_TRUE(windowsOf(charlie,
                          [](const DesktopWindow& window) {
                              return window.title.rfind("Info Window", 0) == 0;
                          })
                    .empty())
        << "the asked host opened an info window too";

    desktop->click(info.rect.centerX() - info.rect.width / 4, info.rect.centerY());
    desktop->pressKeys({"Escape"});
    awaitNoWindow(alpha, "info window", titled("Info Window (CHARLIE)"));
    keepScreenshot("info-window-closed");
}
