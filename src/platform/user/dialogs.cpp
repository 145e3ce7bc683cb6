#include <QApplication>
#include <QScreen>

#include "platform/kernel/ansi_text.h"
#include "platform/qt/qt_application.h"
#include "platform/user/dialog_controls.h"
#include "platform/user/dialog_units.h"
#include "platform/user/resource_lookup.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_creation.h"
#include "platform/user/window_geometry.h"
#include "platform/user/window_object.h"

namespace {

const DialogTemplate* findTemplate(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr)
        return nullptr;
    const DialogResource* found = findResource(instance->dialogs, instance->dialogCount, name);
    return found != nullptr ? found->dialog : nullptr;
}

QMargins dialogNonClientMargins(const DialogTemplate& dialog)
{
    Window probe;
    probe.style = dialog.style;
    probe.exStyle = dialog.exStyle;
    probe.isDialog = true;
    return nonClientMargins(probe);
}

// The monitor a window's rectangle falls on, as Windows picks it: the one that holds most of
// the rectangle; for one that is on no monitor, the monitor of its owner, else the primary.
QScreen* monitorOf(const QRect& rect, HWND owner)
{
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QApplication::screens()) {
        const QRect shared = screen->geometry().intersected(rect);
        const long long area = static_cast<long long>(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best != nullptr)
        return best;
    if (Window* ownerWindow = findWindow(owner))
        return monitorOf(outerScreenRect(*ownerWindow), nullptr);
    return QApplication::primaryScreen();
}

// A top-level dialog stays on the monitor it falls on, as Windows keeps it.
QRect keptOnScreen(QRect rect, HWND owner)
{
    QRect available = monitorOf(rect, owner)->availableGeometry();
    rect.moveLeft(
        std::max(std::min(rect.left(), available.right() + 1 - rect.width()), available.left()));
    rect.moveTop(
        std::max(std::min(rect.top(), available.bottom() + 1 - rect.height()), available.top()));
    return rect;
}

// The template's position is relative to the owner's client area; DS_CENTER centres the
// dialog on its owner's monitor instead, or on the primary one without an owner.
QRect dialogScreenRect(const DialogTemplate& dialog, const DialogFont& font, HWND owner)
{
    QRect client = dialogUnitsToPixels(font, dialog.x, dialog.y, dialog.cx, dialog.cy);
    QRect outer = client.marginsAdded(dialogNonClientMargins(dialog));
    Window* ownerWindow = findWindow(owner);
    if (dialog.style & DS_CENTER) {
        const QRect ownerRect = ownerWindow != nullptr ? outerScreenRect(*ownerWindow) : QRect();
        outer.moveCenter(monitorOf(ownerRect, nullptr)->availableGeometry().center());
        return outer;
    }
    QPoint origin = ownerWindow != nullptr ? clientOriginOnScreen(*ownerWindow) : QPoint();
    outer.moveTopLeft(origin + client.topLeft());
    return keptOnScreen(outer, owner);
}

bool createControl(HWND dialog, const DialogItemTemplate& item, const DialogFont& font)
{
    WindowRequest request;
    request.windowClass = findWindowClass(item.className);
    request.style = item.style | WS_CHILD;
    request.exStyle = item.exStyle;
    request.text = item.text != nullptr ? QByteArray(item.text) : QByteArray();
    request.rect = dialogUnitsToPixels(font, item.x, item.y, item.cx, item.cy);
    request.parentOrOwner = dialog;
    request.id = item.id;
    HWND control = createWindow(request);
    if (control != nullptr && (item.style & WS_VISIBLE))
        ShowWindow(control, SW_SHOW);
    return control != nullptr;
}

HWND createDialogWindow(const DialogTemplate& dialog, const DialogFont& font, HWND owner,
                        DLGPROC dialogProc, LPARAM initParam)
{
    WindowRequest request;
    // A template that names a class is driven by that class's procedure.
    request.windowClass =
        dialog.className != nullptr ? findWindowClass(dialog.className) : &dialogClass();
    request.style = dialog.style;
    request.exStyle = dialog.exStyle;
    request.text = dialog.caption != nullptr ? QByteArray(dialog.caption) : QByteArray();
    request.rect = dialogScreenRect(dialog, font, owner);
    request.parentOrOwner = owner;
    request.createParam = initParam;
    request.isDialog = true;
    request.dialogProcedure = dialogProc;
    request.font = font.font;
    return createWindow(request);
}

bool createControls(HWND window, const DialogTemplate& dialog, const DialogFont& font)
{
    for (int i = 0; i < dialog.itemCount; ++i) {
        if (!createControl(window, dialog.items[i], font))
            return false;
    }
    return true;
}

// A dialog procedure that answers WM_INITDIALOG with TRUE gets the focus put on the first
// control that Tab would visit.
void initDialog(HWND window, LPARAM initParam)
{
    std::vector<HWND> stops = tabStops(window);
    HWND first = stops.empty() ? nullptr : stops.front();
    LRESULT setFocus =
        callWindowProcedure(window, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (setFocus != 0 && IsWindow(first))
        SetFocus(first);
}

// Messages that the dialog procedure leaves: the close box asks for IDCANCEL.
LRESULT defaultDialogAction(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        sendDialogCommand(window, IDCANCEL);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK dialogClassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* found = findWindow(window);
    DLGPROC procedure = found != nullptr ? found->dialogProcedure : nullptr;
    if (procedure != nullptr) {
        INT_PTR handled = procedure(window, message, wParam, lParam);
        if (handled != FALSE || message == WM_INITDIALOG || !IsWindow(window))
            return handled;
    }
    return defaultDialogAction(window, message, wParam, lParam);
}

// Gives the controls of a dialog just made from the named template the names its module
// holds for them, for assistive technology.
void nameTemplateControls(HWND dialog, HINSTANCE instance, LPCSTR templateName)
{
    const int number = resourceNumber(templateName);
    if (instance == nullptr || number < 0)
        return;
    for (int i = 0; i < instance->accessibleNameCount; ++i) {
        const AccessibleNameResource& entry = instance->accessibleNames[i];
        Window* control =
            entry.dialog == number ? findWindow(GetDlgItem(dialog, entry.control)) : nullptr;
        if (control != nullptr && control->widget != nullptr)
            control->widget->setAccessibleName(ansiToQString(entry.name));
    }
}

} // namespace

const WindowClass& dialogClass()
{
    static const WindowClass standardDialog{"#32770", dialogClassProcedure, DLGWINDOWEXTRA};
    return standardDialog;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam)
{
    qtApplication();
    const DialogTemplate* dialog = findTemplate(instance, templateName);
    if (dialog == nullptr)
        return nullptr;
    DialogFont font = dialogFont(*dialog);
    HWND window = createDialogWindow(*dialog, font, owner, dialogProc, initParam);
    if (window == nullptr)
        return nullptr;
    if (!createControls(window, *dialog, font)) {
        DestroyWindow(window);
        return nullptr;
    }
    nameTemplateControls(window, instance, templateName);
    initDialog(window, initParam);
    if (!IsWindow(window))
        return nullptr;
    if (dialog->style & WS_VISIBLE)
        ShowWindow(window, SW_SHOW);
    return window;
}

HWND GetDlgItem(HWND dialog, int id)
{
    Window* window = findWindow(dialog);
    if (window == nullptr)
        return nullptr;
    for (HWND child : window->children) {
        Window* control = findWindow(child);
        if (control != nullptr && control->id == id)
            return child;
    }
    return nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(GetDlgItem(dialog, id), message, wParam, lParam);
}
