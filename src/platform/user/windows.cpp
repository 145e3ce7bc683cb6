#include <QApplication>
#include <algorithm>
#include <utility>

#include "platform/atspi/accessibility.h"
#include "platform/kernel/ansi_text.h"
#include "platform/qt/qt_application.h"
#include "platform/user/foreground.h"
#include "platform/user/icon_handle.h"
#include "platform/user/key_messages.h"
#include "platform/user/message_queue.h"
#include "platform/user/top_level_widget.h"
#include "platform/user/window_attention.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_creation.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_object.h"
#include "platform/user/window_text.h"

namespace {

std::unique_ptr<Window> makeWindowRecord(const WindowRequest& request)
{
    auto window = std::make_unique<Window>();
    window->windowClass = request.windowClass;
    window->procedure = request.windowClass->procedure;
    window->dialogProcedure = request.dialogProcedure;
    window->isDialog = request.isDialog;
    window->style = request.style & ~WS_VISIBLE;
    window->exStyle = request.exStyle;
    window->id = request.id;
    window->text = request.text;
    window->extraBytes.assign(static_cast<std::size_t>(request.windowClass->windowExtraBytes), 0);
    return window;
}

// A child lives in its parent's client area. Any other window given a parent is owned by it,
// or by the top-level window that holds it when the given one is itself a child.
bool relate(Window& window, HWND parentOrOwner)
{
    Window* related = findWindow(parentOrOwner);
    if (window.isChild()) {
        if (related == nullptr || related->widget == nullptr)
            return false;
        window.parent = related->handle;
        return true;
    }
    while (related != nullptr && related->isChild())
        related = findWindow(related->parent);
    window.owner = related != nullptr ? related->handle : nullptr;
    // Windows keeps the windows that a topmost window owns topmost too, or its owned windows
    // could not stay above it.
    if (related != nullptr && (related->exStyle & WS_EX_TOPMOST))
        window.exStyle |= WS_EX_TOPMOST;
    return true;
}

QWidget* makeWidget(Window& window)
{
    Window* parent = findWindow(window.parent);
    QWidget* parentWidget = parent != nullptr ? parent->widget.data() : nullptr;
    if (window.windowClass->makeWidget != nullptr)
        return window.windowClass->makeWidget(window, parentWidget);
    if (window.isChild())
        return new QWidget(parentWidget);
    Window* owner = findWindow(window.owner);
    auto* widget = new TopLevelWidget(window.handle, window.style, window.exStyle, window.isDialog,
                                      owner != nullptr ? owner->widget.data() : nullptr);
    // As on Windows, a window of the dialog class is a dialog; any other top-level window is a
    // frame.
    setTopLevelRole(
        widget, window.windowClass == &dialogClass() ? TopLevelRole::Dialog : TopLevelRole::Frame);
    if (window.windowClass->smallIcon != nullptr || window.windowClass->icon != nullptr) {
        HICON icon = window.windowClass->smallIcon ? window.windowClass->smallIcon
                                                   : window.windowClass->icon;
        widget->setWindowIcon(icon->icon);
    }
    return widget;
}

// The desktop shows one picture per window: the small icon where there is one, as the class's.
LRESULT setIcon(Window& window, WPARAM kind, HICON icon)
{
    if (kind != ICON_SMALL && kind != ICON_BIG)
        return 0;
    HICON previous = std::exchange(window.icons[kind], icon);
    HICON shown = window.icons[ICON_SMALL] ? window.icons[ICON_SMALL] : window.icons[ICON_BIG];
    if (window.widget != nullptr && !window.isChild())
        window.widget->setWindowIcon(shown != nullptr ? shown->icon : QIcon());
    return reinterpret_cast<LRESULT>(previous);
}

// With redraw off, changes to the window and its children are not painted; turning it on
// again paints the window once with all that changed meanwhile. Windows also takes the
// window's visible style away while redraw is off; nothing here reads that style, so the
// stand-in leaves the window's shown state as it is.
void setRedraw(Window& window, bool redraw)
{
    if (window.widget != nullptr)
        window.widget->setUpdatesEnabled(redraw);
}

void destroyTree(HWND handle);

void destroyOwnedWindows(HWND owner)
{
    for (HWND candidate : allWindows()) {
        Window* window = findWindow(candidate);
        if (window != nullptr && window->owner == owner && !window->destroying)
            destroyTree(candidate);
    }
}

void forgetChild(HWND parent, HWND child)
{
    Window* window = findWindow(parent);
    if (window != nullptr)
        std::erase(window->children, child);
}

// Windows destroys the owned windows first, then tells the window and, after it, its
// children that they are going.
void destroyTree(HWND handle)
{
    Window* window = findWindow(handle);
    if (window == nullptr || window->destroying)
        return;
    window->destroying = true;
    destroyOwnedWindows(handle);
    if (window->widget != nullptr && !window->isChild())
        window->widget->hide();
    callWindowProcedure(handle, WM_DESTROY, 0, 0);
    std::vector<HWND> children = window->children;
    for (HWND child : children)
        destroyTree(child);
    killWindowTimers(handle);
    forgetChild(window->parent, handle);
    std::unique_ptr<Window> removed = removeWindow(handle);
    delete removed->widget.data();
}

} // namespace

HWND createWindow(const WindowRequest& request)
{
    if (request.windowClass == nullptr || !onGuiThread())
        return nullptr;
    std::unique_ptr<Window> record = makeWindowRecord(request);
    if (!relate(*record, request.parentOrOwner))
        return nullptr;
    HWND handle = addWindow(std::move(record));
    Window& window = *findWindow(handle);
    if (Window* parent = findWindow(window.parent))
        parent->children.push_back(handle);
    QWidget* widget = makeWidget(window);
    attachWidget(window, widget);
    if (request.font)
        widget->setFont(*request.font);
    if (!window.isChild())
        widget->setWindowTitle(windowTitleText(ansiToQString(request.text.constData())));
    setOuterRect(window, request.rect);
    // A new child goes to the bottom of its siblings, as on Windows, so that a dialog's first
    // control stands above the later ones where they overlap.
    if (window.isChild()) {
        widget->setVisible(false);
        widget->lower();
    }
    if (callWindowProcedure(handle, WM_CREATE, 0, request.createParam) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return findWindow(handle) != nullptr ? handle : nullptr;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE, LPVOID param)
{
    qtApplication();
    WindowRequest request;
    request.windowClass = findWindowClass(className);
    request.exStyle = exStyle;
    request.style = style;
    request.text = windowName != nullptr ? QByteArray(windowName) : QByteArray();
    request.rect = QRect(x, y, std::max(width, 0), std::max(height, 0));
    request.parentOrOwner = parent;
    // A child's "menu" is its control identifier.
    request.id = (style & WS_CHILD) ? static_cast<int>(reinterpret_cast<UINT_PTR>(menu)) : 0;
    request.createParam = reinterpret_cast<LPARAM>(param);
    HWND window = createWindow(request);
    if (window != nullptr && (style & WS_VISIBLE))
        ShowWindow(window, SW_SHOW);
    return window;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = findWindow(handle);
    if (window == nullptr)
        return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
        const bool menuKey = asksForContextMenu(message, wParam, lParam);
        replayQueuedKey(handle, lParam);
        if (menuKey)
            SendMessageA(handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle),
                         KEYBOARD_CONTEXT_MENU);
        return 0;
    }
    case WM_SETTEXT:
        storeWindowText(*window, reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT:
        return copyTextOut(window->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_SETICON:
        return setIcon(*window, wParam, reinterpret_cast<HICON>(lParam));
    case WM_SETREDRAW:
        setRedraw(*window, wParam != FALSE);
        return 0;
    case WM_CONTEXTMENU:
        // A child leaves the request to its parent.
        if (window->isChild())
            return SendMessageA(window->parent, message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

BOOL DestroyWindow(HWND handle)
{
    if (findWindow(handle) == nullptr || !onGuiThread())
        return FALSE;
    destroyTree(handle);
    return TRUE;
}

BOOL IsWindow(HWND handle)
{
    return findWindow(handle) != nullptr;
}

BOOL ShowWindow(HWND handle, int command)
{
    Window* window = findWindow(handle);
    if (window == nullptr || window->widget == nullptr)
        return FALSE;
    const bool wasVisible = !window->widget->isHidden();
    const bool shown = command != SW_HIDE;
    const bool asksForKeyboard = shown && command != SW_SHOWNOACTIVATE && !window->isChild();
    // Refused the foreground, the window comes up behind the keyboard and asks to be turned to.
    const bool activate = asksForKeyboard && mayTakeForeground();
    setShown(*window, shown, activate || window->isChild());
    if (asksForKeyboard && !activate && !wasVisible)
        askForAttention(*window);
    return wasVisible;
}

BOOL IsWindowVisible(HWND handle)
{
    Window* window = findWindow(handle);
    return window != nullptr && window->widget != nullptr && window->widget->isVisible();
}
