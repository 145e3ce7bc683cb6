#include <QMessageBox>

#include "platform/kernel/ansi_text.h"
#include "platform/qt/qt_application.h"
#include "platform/user/message_queue.h"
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

} // namespace

// The box stands on its own, as the program opens it without an owner; it waits for the
// user while queued messages go on being dispatched. Its only button is OK, which Esc and the
// close box also give.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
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
    ModalWait wait;
    box.exec();
    return IDOK;
}
