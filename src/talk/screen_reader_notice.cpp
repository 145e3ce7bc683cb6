#include "talk/screen_reader_notice.h"

#include "app/process_handles.h"
#include "platform/user_interface.h"

namespace {

HWND noticeRegion;

// A hidden static control of the hosts window is the live region: it takes the words, and the
// event tells the screen reader that they changed. It is made on first use, once the hosts
// window exists.
HWND liveRegion()
{
    if (noticeRegion == nullptr || !IsWindow(noticeRegion))
        noticeRegion = CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_LEFT, 0, 0, 0, 0, hostsWindow,
                                       nullptr, appInstance, nullptr);
    return noticeRegion;
}

} // namespace

void tellScreenReader(const char* text)
{
    HWND region = liveRegion();
    if (region == nullptr)
        return;
    SetWindowTextA(region, text);
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, region, OBJID_CLIENT, CHILDID_SELF);
}
