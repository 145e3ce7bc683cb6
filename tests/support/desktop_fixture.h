// The stand-in's windows on a real desktop (Xvfb with icewm), read back from the X server as
// the window manager sees them: their properties, their stacking, their frames.
#pragma once

#include <QRect>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/test_desktop.h"
#include "support/ui_fixture.h"

namespace ui_test {

// The X window of a top-level window.
inline unsigned long xWindowOf(HWND window)
{
    return widgetOf(window)->winId();
}

// Where the program sees the window's outer corner.
inline QPoint programCorner(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.left, rect.top};
}

// Refits the window's height at the corner the program sees, as every tick does, taller by the
// given pixels.
inline void refitTallerBy(HWND window, int pixels)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top + pixels,
               TRUE);
}

// The desktop is made before the Qt application, so that the application shows on it.
class DesktopTest : public UiTest {
protected:
    void SetUp() override
    {
        if (!desktop.ready())
            GTEST_SKIP() << desktop.skipReason();
        UiTest::SetUp();
    }

    std::optional<DesktopWindow> onDesktop(HWND window) const
    {
        return desktop.window(xWindowOf(window));
    }

    // Whether the window manager shows the window.
    bool shownOnDesktop(HWND window) const
    {
        const std::optional<DesktopWindow> shown = onDesktop(window);
        return shown && shown->viewable;
    }

    std::string property(HWND window, const std::string& name) const
    {
        return desktop.property(xWindowOf(window), name);
    }

    // Whether the first window stands above the second in the window manager's stack.
    bool stacksAbove(HWND upper, HWND lower) const
    {
        const std::vector<unsigned long> order = desktop.stackingOrder();
        const auto lowerAt = std::find(order.begin(), order.end(), xWindowOf(lower));
        return lowerAt != order.end() &&
            std::find(std::next(lowerAt), order.end(), xWindowOf(upper)) != order.end();
    }

    // The window's frame as the window manager draws it around the window, on the screen;
    // empty while the window manager has not framed it.
    QRect desktopFrame(HWND window) const
    {
        const std::optional<DesktopWindow> shown = onDesktop(window);
        const std::optional<ScreenRect> frame = shown ? desktop.frame(*shown) : std::nullopt;
        return frame ? QRect(frame->x, frame->y, frame->width, frame->height) : QRect();
    }

    TestDesktop desktop;
};

} // namespace ui_test
