// Window rectangles as Windows speaks them. A top-level window's outer rectangle holds a
// modelled non-client area around the Qt widget, which is the client area: a 3-pixel frame
// on each side and, with a caption, the small caption above; its corner is where the program
// placed the desktop's real frame. A child's outer rectangle is its widget's, relative to the
// parent's client area.
#pragma once

#include <QMargins>
#include <QRect>

struct Window;

QMargins nonClientMargins(const Window& window);

// Outer rectangle, on the screen for every window.
QRect outerScreenRect(Window& window);

// Places the window: rect is in the parent's client coordinates for a child, else on the
// screen.
void setOuterRect(Window& window, const QRect& rect);

// Hides or shows a window. A top-level window framed before is shown with its client area
// where its last frame puts it at the corner it was hidden at (or placed at while hidden).
// Desktops re-place a re-mapped window by rules of their own and may report it away from
// there, so the desktop's shift is learned again when it shows the window: the program still
// sees it at that corner. A top-level window shown without activation leaves the keyboard
// where it is.
void setShown(Window& window, bool shown, bool activate = true);

// The top-left corner of the window's client area on the screen.
QPoint clientOriginOnScreen(const Window& window);
