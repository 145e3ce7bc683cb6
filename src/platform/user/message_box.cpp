#include <QMessageBox>

#include "platform/kernel/ansi_text.h"
#include "platform/qt/qt_application.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_object.h"
#include "platform/user/window_text.h"

namespace {

// The icon bits of a message box type.
constexpr UINT ICON_KIND = 0x000000F0;

QMessageBox::Icon iconFor(UINT type)
{
    switch (type & ICON_KIND) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    default:
        return QMessageBox::NoIcon;
    }
}

// The widget of the top-level window that holds the window, or null.
QWidget* topLevelWidgetOf(HWND handle)
{
    Window* window = findWindow(handle);
    while (window != nullptr && window->isChild())
        window = findWindow(window->parent);
    return window != nullptr ? window->widget.data() : nullptr;
}

} // namespace

// The box waits for the user while queued messages go on being dispatched. Its only button is
// OK, which Esc and the close box also give. As on Windows, it holds input only from its owner's
// windows: a box without an owner leaves every other window of the program, and its tray icon,
// in use. A quit request ends it as if OK had been chosen.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    qtApplication();
    if (!onGuiThread())
        return 0;
    QMessageBox box(
        iconFor(type),
        windowTitleText(caption != nullptr ? ansiToQString(caption) : QStringLiteral("Error")),
        ansiToQString(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(QMessageBox::Ok);
    // Modal to its own window family only: to the owner's, or to none.
    if (QWidget* ownerWidget = topLevelWidgetOf(owner))
        box.setParent(ownerWidget, box.windowFlags());
    box.setWindowModality(Qt::WindowModal);
    ModalWait wait([&box] { box.done(QMessageBox::Ok); });
    box.exec();
    return IDOK;
}
