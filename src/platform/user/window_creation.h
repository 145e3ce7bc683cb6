// Making a window: shared by CreateWindowExA and the dialog manager.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QRect>
#include <optional>

#include "platform/user_interface.h"

struct WindowClass;

struct WindowRequest {
    const WindowClass* windowClass = nullptr;
    DWORD exStyle = 0;
    DWORD style = 0;
    QByteArray text;
    // The outer rectangle: in the parent's client coordinates for a child, else on the screen.
    QRect rect;
    HWND parentOrOwner = nullptr;
    int id = 0;
    LPARAM createParam = 0;
    bool isDialog = false;
    DLGPROC dialogProcedure = nullptr;
    std::optional<QFont> font;
};

// Makes the window and its widget and runs WM_CREATE. The window is left hidden: the caller
// shows it once it is complete. Null when the class procedure refused the creation.
HWND createWindow(const WindowRequest& request);
