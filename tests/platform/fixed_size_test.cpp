// Windows without a sizing border keep the size the program gives them: the desktop offers no
// way to resize them, and a drag on their frame changes nothing. A window without a system
// menu cannot be closed from its frame either.
#include "support/desktop_fixture.h"

#include <cstdlib>
#include <cstring>

namespace ui_test {
namespace {

// The functions word of _MOTIF_WM_HINTS, which says what the desktop may offer.
constexpr unsigned long MWM_HINTS_FUNCTIONS = 1;
constexpr unsigned long MWM_FUNC_ALL = 1;
constexpr unsigned long MWM_FUNC_RESIZE = 2;
constexpr unsigned long MWM_FUNC_CLOSE = 32;

class FixedSize : public DesktopTest {
protected:
    // The values of WM_NORMAL_HINTS that xprop gives after the label, as "W by H".
    std::string sizeHint(HWND window, const char* label) const
    {
        const std::string hints = property(window, "WM_NORMAL_HINTS");
        const std::size_t at = hints.find(label);
        if (at == std::string::npos)
            return {};
        const std::size_t start = at + std::strlen(label);
        return hints.substr(start, hints.find('\n', start) - start);
    }

    // Whether the desktop is allowed the function: without a functions word, every function is.
    bool allows(HWND window, unsigned long function) const
    {
        const std::string hints = property(window, "_MOTIF_WM_HINTS");
        if (hints.empty())
            return true;
        char* next = nullptr;
        const unsigned long flags = std::strtoul(hints.c_str(), &next, 0);
        const unsigned long functions = std::strtoul(next + 1, nullptr, 0);
        if ((flags & MWM_HINTS_FUNCTIONS) == 0)
            return true;
        // MWM_FUNC_ALL turns the meaning of the other bits around: all but those.
        const bool listed = (functions & function) != 0;
        return (functions & MWM_FUNC_ALL) ? !listed : listed;
    }
};

int clientWidth(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.right - rect.left;
}

TEST_F(FixedSize, TheDesktopMayNotResizeAWindowWithoutASizingBorder)
{
    const HWND hosts = openHostsLikeWindow();
    MoveWindow(hosts, 100, 100, 112, 200, TRUE);
    ShowWindow(hosts, SW_SHOW);
    const HWND chat = openTalkDialog();
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts) && shownOnDesktop(chat); }));

    for (const HWND window : {hosts, chat}) {
        EXPECT_FALSE(sizeHint(window, "minimum size: ").empty()) << std::hex << xWindowOf(window);
        EXPECT_EQ(sizeHint(window, "minimum size: "), sizeHint(window, "maximum size: "));
        EXPECT_FALSE(allows(window, MWM_FUNC_RESIZE));
    }
    EXPECT_FALSE(allows(hosts, MWM_FUNC_CLOSE)) << "the hosts window has no system menu";
    EXPECT_TRUE(allows(chat, MWM_FUNC_CLOSE));

    // The program still sizes it as it likes.
    MoveWindow(hosts, 100, 100, 112, 260, TRUE);
    EXPECT_TRUE(waitRunning([&] {
        return sizeHint(hosts, "minimum size: ") == sizeHint(hosts, "maximum size: ") &&
            sizeHint(hosts, "maximum size: ")
                .find("by " + std::to_string(widgetOf(hosts)->height())) != std::string::npos;
    }));
}

// A person drags the right edge of the frame outwards.
TEST_F(FixedSize, ADragOnTheFrameKeepsTheWidth)
{
    const HWND hosts = openHostsLikeWindow();
    MoveWindow(hosts, 100, 100, 112, 200, TRUE);
    ShowWindow(hosts, SW_SHOW);
    ASSERT_TRUE(waitRunning([&] { return shownOnDesktop(hosts); }));
    QRect frame;
    ASSERT_TRUE(waitRunning([&] { return !(frame = desktopFrame(hosts)).isEmpty(); }));
    // On the frame's right border, a pixel in from its outer edge.
    const int x = frame.right() - 1;
    const int y = frame.center().y();
    desktop.drag(x, y, frame.right() + 80, y);
    runLoopFor(500);
    EXPECT_EQ(clientWidth(hosts), 112);
    EXPECT_EQ(desktopFrame(hosts).width(), frame.width());
}

} // namespace
} // namespace ui_test
