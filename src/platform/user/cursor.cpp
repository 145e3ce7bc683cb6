#include <QCursor>

#include "platform/user/message_queue.h"
#include "platform/user_interface.h"

struct HCURSOR__ {
    Qt::CursorShape shape;
};

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr || !onGuiThread())
        return FALSE;
    QPoint at = QCursor::pos();
    *point = POINT{at.x(), at.y()};
    return TRUE;
}

// The system's arrow is the one cursor there is; like every system cursor it is shared and
// never destroyed.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    static HCURSOR__ arrow{Qt::ArrowCursor};
    if (instance != nullptr || name != IDC_ARROW)
        return nullptr;
    return &arrow;
}
