// What a window handle stands for inside the stand-in: the window's class, procedure, styles,
// relations, extra bytes and text, and the Qt widget that shows it.
#pragma once

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/user_interface.h"

struct WindowClass;

struct Window {
    HWND handle = nullptr;
    const WindowClass* windowClass = nullptr;
    WNDPROC procedure = nullptr;
    // Set for windows made from a dialog template; null for a template's own class procedure.
    DLGPROC dialogProcedure = nullptr;
    bool isDialog = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr; // child windows: the window whose client area holds them
    HWND owner = nullptr;  // top-level windows: destroyed together with their owner
    int id = 0;            // child windows: the control identifier
    std::vector<BYTE> extraBytes;
    QByteArray text; // as given, so that it reads back byte for byte
    QPointer<QWidget> widget;
    std::vector<HWND> children; // in creation order, which is the dialog's tab order
    bool destroying = false;
    // Top-level windows: the outer corner the program last asked for (or, once hidden, the one
    // it was hidden at), until the desktop has placed the window; and how far the desktop put
    // the frame's corner from that one.
    std::optional<QPoint> placedCorner;
    QPoint desktopShift;
    // Top-level windows: the frame the desktop last drew around the window, read from the
    // display; nothing until it has framed it.
    std::optional<QMargins> desktopFrame;
    // Top-level windows: the icons WM_SETICON gave, small and big; the program keeps them alive.
    HICON icons[2] = {};

    bool isChild() const { return (style & WS_CHILD) != 0; }
};

// The window of a handle, or null for a handle that names no window (any more).
Window* findWindow(HWND handle);

// The window that a Qt widget belongs to: the widget's own, or that of its nearest ancestor.
HWND windowOfWidget(const QObject* object);

// Whether candidate is window itself or one of its descendants.
bool isWindowOrDescendant(HWND window, HWND candidate);

// Makes the window known under a fresh handle and ties its widget to it.
HWND addWindow(std::unique_ptr<Window> window);
void attachWidget(Window& window, QWidget* widget);
// Takes the window out of the table; its handle names nothing from then on.
std::unique_ptr<Window> removeWindow(HWND handle);
std::vector<HWND> allWindows();

// The widget of a window as the control type that drives it, or null.
template <typename Widget>
Widget* widgetAs(HWND handle)
{
    Window* window = findWindow(handle);
    return window != nullptr ? dynamic_cast<Widget*>(window->widget.data()) : nullptr;
}

// Runs a window's procedure, which for a dialog is the dialog manager's.
LRESULT callWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// Command and notification words as Windows packs them: the identifier in the low 16 bits.
inline WPARAM commandWord(int id, WORD code)
{
    return static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(id, code)));
}

inline LPARAM pointWord(int x, int y)
{
    return static_cast<LPARAM>(MAKELONG(x, y));
}

// Posts a control's notification to its parent as WM_COMMAND, the control's handle in lParam.
void notifyParent(const Window& control, WORD code);

// The same notification sent: the parent handles it before anything queued, and so reads the
// control as the user's input left it, as with the notifications Windows sends.
void sendNotification(const Window& control, WORD code);
