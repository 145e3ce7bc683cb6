// Owned windows on a real desktop: on Windows an owned window always stands above its owner,
// one owned by a topmost window is topmost too, and only windows without an owner get a
// taskbar button.
#include "support/desktop_fixture.h"

namespace ui_test {
namespace {

HWND openOwnedTalkDialog(HWND owner)
{
    return CreateDialogParamA(&testResources, MAKEINTRESOURCEA(TALK_DIALOG), owner,
                              recordingDialogProc, 0);
}

class OwnedWindows : public DesktopTest {
protected:
    bool hasState(HWND window, const std::string& state) const
    {
        return property(window, "_NET_WM_STATE").find(state) != std::string::npos;
    }

    // The window that the desktop is told owns this one, 0 for none.
    unsigned long transientFor(HWND window) const
    {
        const std::string owner = property(window, "WM_TRANSIENT_FOR");
        return owner.empty() ? 0 : std::stoul(owner, nullptr, 16);
    }
};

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

    EXPECT_EQ(transientFor(chat), xWindowOf(hosts)) << "the desktop is not told whose window it is";
    EXPECT_TRUE(hasState(chat, "_NET_WM_STATE_ABOVE"))
        << "a window owned by a topmost window is not on top";
    EXPECT_TRUE(waitRunning([&] { return stacksAbove(chat, hosts); }))
        << "the owned window opened under its owner";

    // A click on the owner's caption, which the dialog leaves uncovered, raises the owner.
    RECT owner{};
    GetWindowRect(hosts, &owner);
    desktop.click(owner.right - 20, owner.top + 4);
    runLoopFor(500);
    EXPECT_TRUE(stacksAbove(chat, hosts)) << "a click on the owner put it over its owned window";
}

// Windows gives a taskbar button to windows without an owner only.
TEST_F(OwnedWindows, HaveNoTaskbarEntryAndUnownedOnesHave)
{
    const HWND unowned = openTalkDialog();
    const HWND owned = openOwnedTalkDialog(unowned);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(unowned) && shownOnDesktop(owned); }));
    EXPECT_TRUE(hasState(owned, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(hasState(unowned, "_NET_WM_STATE_SKIP_TASKBAR"));
}

} // namespace
} // namespace ui_test
