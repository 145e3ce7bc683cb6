// The stand-in's windows on a real desktop (Xvfb with icewm), read back from the X server as
// the window manager sees them: their properties, their stacking, their frames.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <QMargins>
#include <QRect>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/virtual_desktop.h"
#include "ui_fixture.h"

namespace ui_test {

// The X window of a top-level window, as xprop and xdotool name it.
inline std::string xWindowOf(HWND window)
{
    std::ostringstream id;
    id << "0x" << std::hex << widgetOf(window)->winId();
    return id.str();
}

inline unsigned long xNumber(const std::string& id)
{
    return std::stoul(id, nullptr, 16);
}

// One property as xprop prints it, empty when the window has none.
inline std::string xProperty(const std::string& window, const std::string& name)
{
    const std::string line = commandOutput("xprop -id " + window + " " + name + " 2>/dev/null");
    return line.find("not found") != std::string::npos ||
            line.find("no such atom") != std::string::npos
        ? std::string()
        : line;
}

// The window manager's clients from the bottom of the stack to its top.
inline std::vector<unsigned long> stackingOrder()
{
    std::string list = commandOutput("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
    std::vector<unsigned long> order;
    for (std::size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2))
        order.push_back(std::stoul(list.substr(at), nullptr, 16));
    return order;
}

// Whether the first window stands above the second in the window manager's stack.
inline bool stacksAbove(const std::string& upper, const std::string& lower)
{
    const std::vector<unsigned long> order = stackingOrder();
    const auto position = [&](const std::string& id) {
        for (std::size_t at = 0; at < order.size(); ++at) {
            if (order[at] == xNumber(id))
                return static_cast<int>(at);
        }
        return -1;
    };
    return position(lower) >= 0 && position(upper) > position(lower);
}

// Waits, while Qt and the message queue run, until the condition holds.
inline bool waitRunning(const std::function<bool()>& condition, int milliseconds = 10000)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        runLoopFor(50);
        if (condition())
            return true;
    }
    return false;
}

// Whether the window manager shows the window.
inline bool shownOnDesktop(HWND window)
{
    return commandOutput("xwininfo -id " + xWindowOf(window) + " 2>/dev/null").find("IsViewable") !=
        std::string::npos;
}

// The numbers that follow the label in the text, as many as asked for.
inline std::vector<int> numbersAfter(const std::string& text, const std::string& label, int count)
{
    std::vector<int> numbers;
    std::size_t at = text.find(label);
    if (at == std::string::npos)
        return numbers;
    const char* next = text.c_str() + at + label.size();
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        numbers.push_back(static_cast<int>(std::strtol(next, &end, 10)));
        next = end + (*end == ',' ? 1 : 0);
    }
    return numbers;
}

// The window's frame as the window manager draws it around the window, on the screen; empty
// while the window manager has not framed it.
inline QRect desktopFrame(HWND window)
{
    const std::string info = commandOutput("xwininfo -id " + xWindowOf(window) + " 2>/dev/null");
    const std::vector<int> x = numbersAfter(info, "Absolute upper-left X:", 1);
    const std::vector<int> y = numbersAfter(info, "Absolute upper-left Y:", 1);
    const std::vector<int> width = numbersAfter(info, "Width:", 1);
    const std::vector<int> height = numbersAfter(info, "Height:", 1);
    // Left, right, top, bottom.
    const std::vector<int> extents =
        numbersAfter(xProperty(xWindowOf(window), "_NET_FRAME_EXTENTS"), "= ", 4);
    if (x.empty() || y.empty() || width.empty() || height.empty() || extents.size() < 4)
        return {};
    return QRect(x[0], y[0], width[0], height[0])
        .marginsAdded(QMargins(extents[0], extents[2], extents[1], extents[3]));
}

// The desktop is made before the Qt application, so that the application shows on it.
class DesktopTest : public UiTest {
protected:
    void SetUp() override
    {
        if (!desktop.failure().empty())
            GTEST_SKIP() << desktop.failure();
        UiTest::SetUp();
    }
    VirtualDesktop desktop;
};

} // namespace ui_test
