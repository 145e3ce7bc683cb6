// Window texts: kept as the bytes they were given, shown as plain text.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/user_interface.h"

struct Window;

// Qt reads "[*]" in a window title as the place of its modified mark; a title shows as given.
QString windowTitleText(const QString& title);

// Keeps the text and shows it as the title of a top-level window.
void storeWindowText(Window& window, LPCSTR text);

// Copies text into buffer, NUL-terminated and cut to the buffer without splitting a
// character; gives the number of bytes copied, terminator not counted.
int copyTextOut(const QByteArray& text, LPSTR buffer, int bufferSize);
