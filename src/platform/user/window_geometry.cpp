#include "platform/user/window_geometry.h"

#include "platform/user/window_object.h"
#include "platform/x11/window_manager.h"

#include <QWindow>

#include <algorithm>
#include <optional>

namespace {

// Windows draws a 3-pixel frame around bordered top-level windows.
constexpr int FRAME_WIDTH = 3;

// Windows keeps window positions and sizes within 16 bits, whatever a caller asks for. A
// position may come from anywhere (a preferences file), and far beyond that range the
// arithmetic of a rectangle's edges would overflow.
constexpr int COORDINATE_LIMIT = 32767;

int limitedPosition(int value)
{
    return std::clamp(value, -COORDINATE_LIMIT - 1, COORDINATE_LIMIT);
}

int limitedSize(int value)
{
    return std::clamp(value, 0, COORDINATE_LIMIT);
}

bool hasFrame(const Window& window)
{
    if (window.style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))
        return true;
    if (window.exStyle & WS_EX_DLGMODALFRAME)
        return true;
    return window.isDialog && (window.style & DS_MODALFRAME);
}

// Whether the desktop shows the window by now: only then has it placed the frame. A window
// just told to show may still stand where it was before it was hidden.
bool shownByDesktop(const Window& window)
{
    const QWindow* handle = window.widget->windowHandle();
    return window.widget->isVisible() && handle != nullptr && handle->isExposed();
}

// Without a sizing border Windows offers no way to resize the window: only the program sizes
// it. The desktop learns that from minimum and maximum sizes alike.
void setClientSize(QWidget& widget, DWORD style, const QSize& size)
{
    if (style & WS_THICKFRAME)
        widget.resize(size);
    else
        widget.setFixedSize(size);
}

} // namespace

QMargins nonClientMargins(const Window& window)
{
    if (window.isChild() || !hasFrame(window))
        return {};
    int caption = (window.style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYSMCAPTION) : 0;
    return QMargins(FRAME_WIDTH, FRAME_WIDTH + caption, FRAME_WIDTH, FRAME_WIDTH);
}

QPoint clientOriginOnScreen(const Window& window)
{
    if (window.widget == nullptr)
        return {};
    if (!window.isChild())
        return window.widget->geometry().topLeft();
    Window* parent = findWindow(window.parent);
    QPoint parentOrigin = parent != nullptr ? clientOriginOnScreen(*parent) : QPoint();
    return parentOrigin + window.widget->pos();
}

// Qt believes a top-level window where it last heard of it. Where the display has it elsewhere,
// Qt is told, since its next resize of the window would otherwise move it back.
void followDisplay(Window& window)
{
    if (!shownByDesktop(window))
        return;
    const std::optional<QPoint> origin = clientOriginOnDisplay(window.widget);
    if (origin && *origin != window.widget->geometry().topLeft())
        window.widget->setGeometry(QRect(*origin, window.widget->size()));
}

// The desktop's frame around a shown top-level window, as the display has it now; nothing
// where the display does not say.
std::optional<QRect> displayedFrame(Window& window)
{
    if (!shownByDesktop(window))
        return std::nullopt;
    const std::optional<QMargins> extents = frameExtentsOnDisplay(window.widget);
    if (!extents)
        return std::nullopt;
    window.desktopFrame = extents;
    return window.widget->geometry().marginsAdded(*extents);
}

// Where the program sees a top-level window's outer corner: the corner of the desktop's own
// frame, less the shift by which the desktop placed that frame away from the corner asked for.
// Window managers differ there (one honours the corner, another offsets it by its border or
// its title bar); without the shift a saved position would creep by it on every run.
QPoint outerCorner(Window& window)
{
    // A hidden window has no frame, and the desktop may have left its client area where the
    // frame stood: it is where it was placed or hidden, and will show there.
    if (window.placedCorner && !window.widget->isVisible())
        return *window.placedCorner;
    followDisplay(window);
    const std::optional<QRect> frame = displayedFrame(window);
    const QPoint actual = frame ? frame->topLeft() : window.widget->frameGeometry().topLeft();
    const bool placedByDesktop = frame ||
        window.widget->frameGeometry() != window.widget->geometry() ||
        actual != window.placedCorner.value_or(actual);
    if (window.placedCorner && shownByDesktop(window) && placedByDesktop) {
        window.desktopShift = actual - *window.placedCorner;
        window.placedCorner.reset();
    }
    return actual - window.desktopShift;
}

QRect outerScreenRect(Window& window)
{
    if (window.widget == nullptr)
        return {};
    QRect client(clientOriginOnScreen(window), window.widget->size());
    QRect outer = client.marginsAdded(nonClientMargins(window));
    if (!window.isChild())
        outer.moveTopLeft(outerCorner(window));
    return outer;
}

void setOuterRect(Window& window, const QRect& rect)
{
    if (window.widget == nullptr)
        return;
    QRect client = rect.marginsRemoved(nonClientMargins(window));
    client.setSize(client.size().expandedTo(QSize(0, 0)));
    if (window.isChild()) {
        window.widget->setGeometry(client);
        return;
    }
    // A shown window that keeps its corner is only resized: moving it would place it anew. One
    // not yet shown is always moved, so that the desktop is asked for that corner rather than
    // left to choose one of its own, and learns where the desktop put it.
    const bool keepsCorner =
        window.widget->isVisible() && outerScreenRect(window).topLeft() == rect.topLeft();
    setClientSize(*window.widget, window.style, client.size());
    if (keepsCorner)
        return;
    window.placedCorner = rect.topLeft();
    window.widget->move(rect.topLeft());
}

void setShown(Window& window, bool shown, bool activate)
{
    if (window.widget == nullptr || window.widget->isHidden() != shown)
        return;
    if (window.isChild()) {
        window.widget->setVisible(shown);
        return;
    }
    if (!shown) {
        window.placedCorner = outerCorner(window);
        window.widget->hide();
        return;
    }
    // Framed before, the window is shown with its client area where that frame puts it: Qt
    // would place it by the frame it first saw, which the desktop may since have redrawn.
    if (window.placedCorner && window.desktopFrame) {
        const QPoint corner = *window.placedCorner + window.desktopShift;
        const QPoint client =
            corner + QPoint(window.desktopFrame->left(), window.desktopFrame->top());
        window.widget->setGeometry(QRect(client, window.widget->size()));
    }
    window.widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    if (activate)
        window.widget->show();
    else
        showWithoutActivation(window.widget, (window.style & WS_THICKFRAME) == 0);
}

BOOL GetWindowRect(HWND handle, RECT* rect)
{
    Window* window = findWindow(handle);
    if (window == nullptr || rect == nullptr)
        return FALSE;
    QRect outer = outerScreenRect(*window);
    *rect =
        RECT{outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
    return TRUE;
}

namespace {

// The screen's origin for the desktop, else the window's client area's; nothing for a handle
// that names no window.
std::optional<QPoint> clientOrigin(HWND handle)
{
    if (handle == HWND_DESKTOP)
        return QPoint();
    const Window* window = findWindow(handle);
    if (window == nullptr)
        return std::nullopt;
    return clientOriginOnScreen(*window);
}

} // namespace

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    const std::optional<QPoint> fromOrigin = clientOrigin(from);
    const std::optional<QPoint> toOrigin = clientOrigin(to);
    if (!fromOrigin || !toOrigin || (points == nullptr && count > 0))
        return 0;
    const QPoint shift = *fromOrigin - *toOrigin;
    for (UINT index = 0; index < count; ++index) {
        points[index].x += shift.x();
        points[index].y += shift.y();
    }
    return MAKELONG(static_cast<WORD>(shift.x()), static_cast<WORD>(shift.y()));
}

// The left and top edges belong to the rectangle, the right and bottom ones do not.
BOOL PtInRect(const RECT* rect, POINT point)
{
    if (rect == nullptr)
        return FALSE;
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
        point.y < rect->bottom;
}

BOOL MoveWindow(HWND handle, int x, int y, int width, int height, BOOL repaint)
{
    Window* window = findWindow(handle);
    if (window == nullptr || window->widget == nullptr)
        return FALSE;
    const QRect before = outerScreenRect(*window);
    setOuterRect(
        *window,
        QRect(limitedPosition(x), limitedPosition(y), limitedSize(width), limitedSize(height)));
    // A window given the rectangle it already has looks just as before; repainting it would
    // only make the program wait for the X server, once every tick for the hosts window.
    if (repaint && outerScreenRect(*window) != before)
        window->widget->update();
    return TRUE;
}
