// Windows without a sizing border keep the size the program gives them: the desktop offers no
// way to resize them, and a drag on their frame changes nothing. A window without a system
// menu cannot be closed from its frame either.
#include "desktop_fixture.h"

#include <cstdlib>
#include <cstring>

namespace ui_test {
namespace {

using FixedSize = DesktopTest;

// The values of WM_NORMAL_HINTS that xprop prints after the label, as "W by H".
std::string sizeHint(HWND window, const char* label)
{
    const std::string hints = xProperty(xWindowOf(window), "WM_NORMAL_HINTS");
    const std::size_t at = hints.find(label);
    if (at == std::string::npos)
        return {};
    return hints.substr(at + std::strlen(label), hints.find('\n', at) - at - std::strlen(label));
}

// The functions word of _MOTIF_WM_HINTS, which says what the desktop may offer.
constexpr unsigned long MWM_HINTS_FUNCTIONS = 1;
constexpr unsigned long MWM_FUNC_ALL = 1;
constexpr unsigned long MWM_FUNC_RESIZE = 2;
constexpr unsigned long MWM_FUNC_CLOSE = 32;

// Whether the desktop is allowed the function: without a functions word, every function is.
bool allows(HWND window, unsigned long function)
{
    const std::string hints = xProperty(xWindowOf(window), "_MOTIF_WM_HINTS");
    const std::size_t at = hints.find('=');
    if (at == std::string::npos)
        return true;
    char* next = nullptr;
    const unsigned long flags = std::strtoul(hints.c_str() + at + 1, &next, 0);
    const unsigned long functions = std::strtoul(next + 1, nullptr, 0);
    if ((flags & MWM_HINTS_FUNCTIONS) == 0)
        return true;
    // MWM_FUNC_ALL turns the meaning of the other bits around: all but those.
    const bool listed = (functions & function) != 0;
    return (functions & MWM_FUNC_ALL) ? !listed : listed;
}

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
        EXPECT_FALSE(sizeHint(window, "minimum size: ").empty()) << xWindowOf(window);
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
    commandOutput("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                  " mousedown 1 mousemove " + std::to_string(frame.right() + 40) + " " +
                  std::to_string(y) + " mousemove " + std::to_string(frame.right() + 80) + " " +
                  std::to_string(y) + " mouseup 1");
    runLoopFor(500);
    EXPECT_EQ(clientWidth(hosts), 112);
    EXPECT_EQ(desktopFrame(hosts).width(), frame.width());
}

} // namespace
} // namespace ui_test
