#include "support/simulated_lan.h"

#include <cstdlib>

namespace {

// A splash panel stands in the middle of the screen, within a few pixels.
constexpr int CENTRED_TOLERANCE = 20;
// The start-up splash panel goes on the second tick, six seconds after the start at most.
constexpr int SPLASH_LIFETIME_MS = 8000;

const char* tooltipReference()
{
    const char* path = std::getenv("QUILLMERE_TOOLTIP_REFERENCE");
    if (path == nullptr)
        throw StepFailed("QUILLMERE_TOOLTIP_REFERENCE is not set: run the tests through ctest");
    return path;
}

} // namespace

// Three machines start at once. Each shows its splash panel in the middle of the screen, then
// its "Net Hosts" window, which lists all three machines in alphabetical order, whatever order
// they were heard in, and is exactly as tall as three lines; the splash panels leave by
// themselves. Every machine has its icon in the notification area, whose tip reads
// "Quillmere II".
TEST_F(EndToEnd, StartUp)
{
    launchLan(THREE_MACHINES);
    for (const ProgramInstance& each : machines) {
        DesktopWindow splash = awaitWindow(each, "splash panel", shownOfType("SPLASH"));
        EXPECT_NEAR(splash.rect.centerX(), TestDesktop::SCREEN_WIDTH / 2, CENTRED_TOLERANCE)
            << each.name();
        EXPECT_NEAR(splash.rect.centerY(), TestDesktop::SCREEN_HEIGHT / 2, CENTRED_TOLERANCE)
            << each.name();
    }
    keepScreenshot("splash-panels");
    awaitLanShown();

    awaitEveryList(3);
    keepScreenshot("hosts-listed");
    HostsListView first = viewHostsList(machines.front());
    for (const ProgramInstance& each : machines) {
        HostsListView view = viewHostsList(each);
        EXPECT_EQ(view.window.rect.height, 3 * lineHeight() + 6) << each.name();
        EXPECT_TRUE(view.picture.sameInkAs(first.picture))
            << each.name() << " lists other lines than CHARLIE";
    }

    for (const ProgramInstance& each : machines)
        awaitNoWindow(each, "start-up splash panel", shownOfType("SPLASH"), SPLASH_LIFETIME_MS);
    keepScreenshot("splash-panels-gone");

    ProgramInstance& charlie = machine("CHARLIE");
    awaitNamesInOrder(charlie, {"ALPHA", "BRAVO", "CHARLIE"});
    keepScreenshot("info-for-each-line");

    for (const ProgramInstance& each : machines)
        EXPECT_EQ(trayIcon(each).parentTitle, "YXTrayEmbedder") << each.name();
    DesktopWindow icon = trayIcon(charlie);
    desktop->movePointer(icon.rect.centerX(), icon.rect.centerY());
    DesktopWindow tip = awaitWindow(charlie, "icon's tip", shownOfType("TOOLTIP"));
    HostProcess reference = desktop->startClient({tooltipReference(), "Quillmere II"});
    DesktopWindow referenceTip =
        awaitWindowOf(reference.pid(), "reference tooltip", shownOfType("TOOLTIP"));
    EXPECT_EQ(tip.rect.width, referenceTip.rect.width);
    EXPECT_EQ(tip.rect.height, referenceTip.rect.height);
    EXPECT_TRUE(awaitPicture(tip.rect, settledPicture(referenceTip.rect)))
        << "the icon's tip does not read \"Quillmere II\"";
    keepScreenshot("icon-tip-and-reference");
}
