// What the X11 desktop is told of a top-level window beyond what Qt's window flags say, and
// what is read back from the display itself. The desktop is told: that
// it keeps out of the task bar, as a tool window or an owned window does on Windows, that it
// may not be resized, as a window without a sizing border cannot be on Windows, and that it
// comes up without the keyboard. They are for the window manager to read, so they are set
// before the window is mapped; Qt keeps properties it does not manage when it maps it.
#pragma once

#include <QMargins>
#include <QPoint>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// The X window of a top-level widget, made now if it has none yet. QWidget::winId() would do
// the same but also mark the widget as wanting a native window, and Qt then gives every child
// of a window whose owned window asks so a native window of its own: each move of such a
// control waits for a round trip to the server.
unsigned long topLevelXWindow(QWidget* widget);

void keepOutOfTaskbar(QWidget* widget);

// Takes resizing out of what the frame offers (the Motif hints' functions); the fixed size
// itself is the widget's minimum and maximum.
void withholdResizing(QWidget* widget);

// Shows the window and leaves the keyboard where it is. Qt's own way (a zero user time for the
// desktop) is not honoured by every window manager: icewm gives the keyboard to a new dialog
// when the user is typing into a window of the same owner. So the window is mapped as one that
// takes no focus, and takes focus again, when the user clicks it, once it is on the screen.
void showWithoutActivation(QWidget* widget, bool fixedSize);

// Tells the desktop that the window demands attention. Qt's own request (QWindow::alert) is
// dropped for a window whose owner, or any window of that owner, has the keyboard, which is
// just when a chat window most needs it. Other desktops get Qt's request.
void demandAttention(QWidget* widget);

// Runs the action once the window manager shows the window: at once when it does already.
// Hints given to a window not yet mapped may be lost.
void whenExposed(QWidget* widget, std::function<void()> action);

// What the display says of a window's place and frame is given in Qt's logical pixels, the
// program's own, at whatever scale the desktop draws.

// Where the display has the window's client area on the screen now; nothing without an X11
// display or before the window is made. Qt learns a window manager's moves from its notices,
// and a window manager that redecorates a mapped window (icewm does when its hints change) may
// shift the client area inside the frame without one.
std::optional<QPoint> clientOriginOnDisplay(QWidget* widget);

// The frame that the window manager says it draws around the window now (_NET_FRAME_EXTENTS);
// nothing without an X11 display or before it has framed the window. Qt keeps the first extents
// it read, and a window manager may redecorate the window later.
std::optional<QMargins> frameExtentsOnDisplay(QWidget* widget);

// Whether a system tray of the X11 display's first screen owns its selection
// ("_NET_SYSTEM_TRAY_S0") now; false without an X11 display.
bool systemTrayOnDisplay();

// Whether a window of another program has the keyboard (the window manager's active window,
// else the server's input focus); never without an X11 display.
bool keyboardHeldByAnotherClient();

// Whether the widget's window has the keyboard, as the X11 display says (Qt's own idea may
// still name a window that was hidden); Qt's idea without an X11 display.
bool hasKeyboardOnDisplay(QWidget* widget);

// Waits, at most for the time given, until the display says that the widget's window has the
// keyboard: the window manager names it its active window, or the server's input focus is on
// it. A window manager carries out an activation it was asked for a little later, and a popup
// opened in between would lose the keyboard to it and close. Only the server is asked: no
// event is handled meanwhile, Qt's own handles them afterwards. Whether it came; Qt's idea
// without an X11 display.
bool awaitKeyboardOnDisplay(QWidget* widget, std::chrono::milliseconds limit);
