#include "platform/user/top_level_widget.h"

#include <QCloseEvent>
#include <QPainter>

#include "platform/x11/window_manager.h"

namespace {

bool hasCaption(DWORD style)
{
    return (style & WS_CAPTION) == WS_CAPTION;
}

Qt::WindowFlags captionButtons(DWORD style)
{
    // Without a system menu Windows shows no close box, nor any other caption button.
    if ((style & WS_SYSMENU) == 0)
        return {};
    Qt::WindowFlags buttons = Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX)
        buttons |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX)
        buttons |= Qt::WindowMaximizeButtonHint;
    return buttons;
}

// A centred dialog without a caption is the splash-panel idiom; the desktop shows such a
// window undecorated and in front.
Qt::WindowFlags captionlessFlags(DWORD style, bool isDialog)
{
    if (isDialog && (style & DS_CENTER))
        return Qt::SplashScreen;
    return Qt::Window | Qt::FramelessWindowHint;
}

// The desktop keeps a dialog or tool window above the window it is transient for, as Windows
// keeps an owned window above its owner; a plain window it stacks on its own.
Qt::WindowFlags captionedType(DWORD exStyle, bool owned)
{
    if (exStyle & WS_EX_TOOLWINDOW)
        return Qt::Tool;
    return owned ? Qt::Dialog : Qt::Window;
}

} // namespace

Qt::WindowFlags windowFlagsFor(DWORD style, DWORD exStyle, bool isDialog, bool owned)
{
    Qt::WindowFlags flags;
    if (!hasCaption(style)) {
        flags = captionlessFlags(style, isDialog);
    } else {
        // A tool window has the small caption and no taskbar button.
        flags = captionedType(exStyle, owned);
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | captionButtons(style);
    }
    if (exStyle & WS_EX_TOPMOST)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

TopLevelWidget::TopLevelWidget(HWND window, DWORD style, DWORD exStyle, bool isDialog,
                               QWidget* owner)
    : QWidget(owner, windowFlagsFor(style, exStyle, isDialog, owner != nullptr)), window_(window),
      drawsBorder_(!hasCaption(style) && (style & WS_BORDER) != 0),
      skipsTaskbar_(owner != nullptr || (exStyle & WS_EX_TOOLWINDOW) != 0),
      fixedSize_((style & WS_THICKFRAME) == 0)
{
}

// The show event comes before the window is mapped, when the desktop still reads its states.
void TopLevelWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (skipsTaskbar_)
        keepOutOfTaskbar(this);
    if (fixedSize_)
        withholdResizing(this);
}

// The desktop's close box asks; the window's procedure decides.
void TopLevelWidget::closeEvent(QCloseEvent* event)
{
    event->ignore();
    PostMessageA(window_, WM_CLOSE, 0, 0);
}

void TopLevelWidget::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!drawsBorder_)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
