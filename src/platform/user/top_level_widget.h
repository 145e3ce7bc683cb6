// The Qt widget of a top-level window: its client area. The window's caption and frame are
// the desktop's; a close request from them reaches the window as WM_CLOSE. An owned window's
// widget is a window of its owner's widget, which tells the desktop whose window it is.
#pragma once

#include <QWidget>

#include "platform/user_interface.h"

class TopLevelWidget : public QWidget {
public:
    TopLevelWidget(HWND window, DWORD style, DWORD exStyle, bool isDialog, QWidget* owner);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    HWND window_;
    // A bordered window without a caption gets no decoration from the desktop, so it draws
    // its border itself.
    bool drawsBorder_;
    // Windows gives a taskbar button only to a window without an owner that is no tool window.
    bool skipsTaskbar_;
    bool fixedSize_;
};

// The window flags that stand for a top-level window's styles.
Qt::WindowFlags windowFlagsFor(DWORD style, DWORD exStyle, bool isDialog, bool owned);
