// The Qt widget of a top-level window: its client area. The window's caption and frame are
// the desktop's; a close request from them reaches the window as WM_CLOSE.
#pragma once

#include <QWidget>

#include "platform/user_interface.h"

class TopLevelWidget : public QWidget {
public:
    TopLevelWidget(HWND window, DWORD style, DWORD exStyle, bool isDialog);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    HWND window_;
    // A bordered window without a caption gets no decoration from the desktop, so it draws
    // its border itself.
    bool drawsBorder_;
    bool toolWindow_;
};

// The window flags that stand for a top-level window's styles.
Qt::WindowFlags windowFlagsFor(DWORD style, DWORD exStyle, bool isDialog);
