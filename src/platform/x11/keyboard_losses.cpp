#include "platform/x11/keyboard_losses.h"

#include "platform/x11/window_manager.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <unordered_map>

namespace {

// A focus notice that says the window lost the keyboard to another window: not the notices
// for a grab, which leave the keyboard where it is, not a move into one of its own children,
// and not the notices that only follow the pointer.
bool losesKeyboard(const xcb_focus_out_event_t& event)
{
    const bool byGrab = event.mode == XCB_NOTIFY_MODE_GRAB || event.mode == XCB_NOTIFY_MODE_UNGRAB;
    return !byGrab && event.detail != XCB_NOTIFY_DETAIL_INFERIOR &&
        event.detail != XCB_NOTIFY_DETAIL_POINTER;
}

// Numbers the notices it looks at, so that their order can be compared later; the server
// sends them in the order in which it made them.
class KeyboardLossWatch : public QAbstractNativeEventFilter {
public:
    std::unordered_map<xcb_window_t, std::uint64_t> mappedAt;
    std::uint64_t lastLoss = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
        case XCB_MAP_NOTIFY:
            mappedAt[reinterpret_cast<const xcb_map_notify_event_t*>(event)->window] = ++count_;
            break;
        case XCB_UNMAP_NOTIFY:
            mappedAt.erase(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY:
            mappedAt.erase(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window);
            break;
        case XCB_FOCUS_OUT:
            if (losesKeyboard(*reinterpret_cast<const xcb_focus_out_event_t*>(event)))
                lastLoss = ++count_;
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::uint64_t count_ = 0;
};

KeyboardLossWatch* watch = nullptr;

// Offscreen platforms may offer the X11 interface without a connection.
bool onX11Display()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr && x11->connection() != nullptr;
}

} // namespace

void watchKeyboardLosses()
{
    if (watch != nullptr)
        return;
    watch = new KeyboardLossWatch;
    qApp->installNativeEventFilter(watch);
}

bool keyboardLostSinceMapped(QWidget* widget)
{
    if (watch == nullptr || !onX11Display() || widget->windowHandle() == nullptr)
        return true;
    const auto found = watch->mappedAt.find(static_cast<xcb_window_t>(topLevelXWindow(widget)));
    if (found == watch->mappedAt.end())
        return false;
    return watch->lastLoss > found->second;
}
