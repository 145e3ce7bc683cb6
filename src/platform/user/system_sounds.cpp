// MessageBeep: the system sounds are the desktop sound theme's event sounds, else the
// display's bell.
#include <QApplication>

#include "platform/qt/qt_application.h"
#include "platform/sound/sound_output.h"
#include "platform/user_interface.h"

BOOL MessageBeep(UINT type)
{
    if (type == MB_ICONEXCLAMATION && playThemeSound("dialog-warning"))
        return TRUE;
    qtApplication();
    QApplication::beep();
    return TRUE;
}
