// Window classes: those the program registers and the built-in ones of the controls and the
// standard dialog.
#pragma once

#include <QByteArray>

#include "platform/user_interface.h"

struct Window;
class QWidget;

struct WindowClass {
    QByteArray name;
    WNDPROC procedure = nullptr;
    int windowExtraBytes = 0;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    // Built-in controls make the Qt widget that they drive; other classes get a plain one.
    QWidget* (*makeWidget)(Window& window, QWidget* parent) = nullptr;
};

// Class names compare without regard to case, as on Windows. Null for an unknown name.
const WindowClass* findWindowClass(LPCSTR name);

// The built-in classes, each defined with the control it stands for.
const WindowClass& dialogClass();
const WindowClass& listBoxClass();
const WindowClass& editClass();
const WindowClass& buttonClass();
const WindowClass& staticClass();
const WindowClass& listViewClass();
const WindowClass& toolTipClass();
