// Owned windows on a real desktop: on Windows an owned window always stands above its owner,
// one owned by a topmost window is topmost too, and only windows without an owner get a
// taskbar button.
#include "desktop_fixture.h"

namespace ui_test {
namespace {

using OwnedWindows = DesktopTest;

HWND openOwnedTalkDialog(HWND owner)
{
    return CreateDialogParamA(&testResources, MAKEINTRESOURCEA(TALK_DIALOG), owner,
                              recordingDialogProc, 0);
}

bool skipsTaskbar(HWND window)
{
    return xProperty(xWindowOf(window), "_NET_WM_STATE").find("_NET_WM_STATE_SKIP_TASKBAR") !=
        std::string::npos;
}

TEST_F(OwnedWindows, StandAboveTheirTopmostOwnerAlsoAfterAClickOnIt)
{
    const HWND hosts = openHostsLikeWindow();
    MoveWindow(hosts, 100, 100, 160, 240, TRUE);
    ShowWindow(hosts, SW_SHOW);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts); }));
    // The dialog opens at the owner's client area, over most of it.
    const HWND chat = openOwnedTalkDialog(hosts);
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(chat); }));

    EXPECT_NE(xProperty(xWindowOf(chat), "WM_TRANSIENT_FOR").find(xWindowOf(hosts)),
              std::string::npos)
        << "the desktop is not told whose window it is";
    EXPECT_NE(xProperty(xWindowOf(chat), "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"),
              std::string::npos)
        << "a window owned by a topmost window is not on top";
    EXPECT_TRUE(waitRunning([&] { return stacksAbove(xWindowOf(chat), xWindowOf(hosts)); }))
        << "the owned window opened under its owner";

    // A click on the owner's caption, which the dialog leaves uncovered, raises the owner.
    RECT owner{};
    GetWindowRect(hosts, &owner);
    commandOutput("xdotool mousemove " + std::to_string(owner.right - 20) + " " +
                  std::to_string(owner.top + 4) + " click 1");
    runLoopFor(500);
    EXPECT_TRUE(stacksAbove(xWindowOf(chat), xWindowOf(hosts)))
        << "a click on the owner put it over its owned window";
}

// Windows gives a taskbar button to windows without an owner only.
TEST_F(OwnedWindows, HaveNoTaskbarEntryAndUnownedOnesHave)
{
    const HWND unowned = openTalkDialog();
    const HWND owned = openOwnedTalkDialog(unowned);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(unowned) && shownOnDesktop(owned); }));
    EXPECT_TRUE(skipsTaskbar(owned));
    EXPECT_FALSE(skipsTaskbar(unowned));
}

} // namespace
} // namespace ui_test
