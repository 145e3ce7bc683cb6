// NotifyWinEvent: the live regions whose changes a screen reader reads out.
#include <QByteArray>
#include <QString>
#include <QWidget>

#include "platform/atspi/accessibility.h"
#include "platform/kernel/ansi_text.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"
#include "platform/user_interface.h"

namespace {

// What a live region says: the changed item of a list box, else the window's text.
QString liveRegionText(HWND handle, LONG child)
{
    const Window* window = findWindow(handle);
    if (window == nullptr)
        return {};
    if (child > 0 && window->windowClass == &listBoxClass()) {
        const WPARAM index = static_cast<WPARAM>(child - 1);
        const LRESULT length = SendMessageA(handle, LB_GETTEXTLEN, index, 0);
        if (length < 0)
            return {};
        QByteArray text(static_cast<int>(length) + 1, '\0');
        SendMessageA(handle, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
        return ansiToQString(text.constData());
    }
    return ansiToQString(window->text.constData());
}

} // namespace

void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child)
{
    const Window* found = findWindow(window);
    if (event != EVENT_OBJECT_LIVEREGIONCHANGED || object != OBJID_CLIENT || found == nullptr ||
        found->widget == nullptr)
        return;
    announce(found->widget, liveRegionText(window, child));
}
