#include "platform/user/window_text.h"

#include <cstring>

#include "platform/kernel/ansi_text.h"
#include "platform/user/window_object.h"

QString windowTitleText(const QString& title)
{
    QString shown = title;
    return shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

void storeWindowText(Window& window, LPCSTR text)
{
    window.text = text != nullptr ? QByteArray(text) : QByteArray();
    if (window.widget != nullptr && !window.isChild())
        window.widget->setWindowTitle(windowTitleText(ansiToQString(window.text.constData())));
}

int copyTextOut(const QByteArray& text, LPSTR buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0)
        return 0;
    int length = ansiCutLength(text.constData(), bufferSize - 1);
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(length));
    buffer[length] = '\0';
    return length;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    if (findWindow(window) == nullptr)
        return FALSE;
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR buffer, int bufferSize)
{
    if (buffer != nullptr && bufferSize > 0)
        buffer[0] = '\0';
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(bufferSize),
                                         reinterpret_cast<LPARAM>(buffer)));
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferSize)
{
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, bufferSize));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    return SetWindowTextA(GetDlgItem(dialog, id), text);
}
