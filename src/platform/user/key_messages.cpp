#include "platform/user/key_messages.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

#include "platform/qt/qt_application.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"

namespace {

struct QueuedKey {
    LPARAM serial;
    std::unique_ptr<QKeyEvent> event;
};

// Windows drops none of the keys typed ahead of a busy program. Only keys whose messages
// nobody hands on (their window went first) are forgotten, once this many newer ones wait:
// a press and a release for each key, more than an hour of fast typing.
constexpr std::size_t KEPT_KEYS = std::size_t{1} << 16;

struct KeyState {
    std::deque<QueuedKey> keys;
    LPARAM nextSerial = 1;
    // Set while a key is handed to its widget, so that the filter lets it pass.
    int replaying = 0;
};

KeyState& keyState()
{
    static auto* state = new KeyState;
    return *state;
}

// Windows' virtual-key codes of the keys that the program and its dialogs tell apart; letters
// and digits share their codes with Qt's key numbers.
WPARAM virtualKey(int qtKey)
{
    static const std::pair<int, WPARAM> keys[] = {
        {Qt::Key_Tab, VK_TAB},      {Qt::Key_Backtab, VK_TAB},   {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Enter, VK_RETURN}, {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Backspace, 0x08},
        {Qt::Key_Space, 0x20},      {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
        {Qt::Key_End, 0x23},        {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
        {Qt::Key_Up, 0x26},         {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
        {Qt::Key_Delete, 0x2E},     {Qt::Key_Menu, VK_APPS},     {Qt::Key_F10, VK_F10},
    };
    for (const auto& [key, code] : keys) {
        if (key == qtKey)
            return code;
    }
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<WPARAM>(qtKey);
    return 0;
}

// A Qt key press is one event carrying both the key and the text it types, so it travels as
// one message: WM_CHAR when it types printable text, WM_KEYDOWN otherwise.
bool typesText(const QKeyEvent& event)
{
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return !event.text().isEmpty() && event.text().at(0).isPrint();
}

LPARAM keepKey(const QKeyEvent& event)
{
    KeyState& state = keyState();
    LPARAM serial = state.nextSerial++;
    state.keys.push_back(
        {serial, std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent*>(event.clone()))});
    if (state.keys.size() > KEPT_KEYS)
        state.keys.pop_front();
    return serial;
}

// The keys are kept in the order of their serials.
auto findKey(LPARAM serial)
{
    auto& keys = keyState().keys;
    auto found =
        std::lower_bound(keys.begin(), keys.end(), serial,
                         [](const QueuedKey& key, LPARAM wanted) { return key.serial < wanted; });
    return found != keys.end() && found->serial == serial ? found : keys.end();
}

void queueKey(HWND window, const QKeyEvent& event)
{
    UINT message = WM_KEYUP;
    WPARAM code = virtualKey(event.key());
    if (event.type() == QEvent::KeyPress) {
        message = typesText(event) ? WM_CHAR : WM_KEYDOWN;
        if (message == WM_CHAR)
            code = event.text().at(0).unicode();
    }
    PostMessageA(window, message, code, keepKey(event));
}

// Edit boxes keep their own context menu, as Windows edit controls do.
bool hasOwnContextMenu(HWND window)
{
    Window* found = findWindow(window);
    return found != nullptr && found->windowClass == &editClass();
}

void queueContextMenu(HWND window, const QContextMenuEvent& event)
{
    QPoint at = event.globalPos();
    PostMessageA(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                 pointWord(at.x(), at.y()));
}

class InputRouter : public QObject {
public:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ContextMenu)
            return false;
        if (keyState().replaying > 0 || !receiver->isWidgetType())
            return false;
        HWND window = windowOfWidget(receiver);
        if (window == nullptr)
            return false;
        if (type == QEvent::ContextMenu) {
            if (hasOwnContextMenu(window))
                return false;
            // The keys that ask for a menu reach the window as key messages, and the menu
            // request follows from them.
            if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard)
                return true;
            queueContextMenu(window, *static_cast<QContextMenuEvent*>(event));
            return true;
        }
        queueKey(window, *static_cast<QKeyEvent*>(event));
        return true;
    }
};

} // namespace

void routeInputThroughQueue()
{
    static InputRouter* router = [] {
        auto* made = new InputRouter;
        qtApplication().installEventFilter(made);
        return made;
    }();
    (void)router;
}

void replayQueuedKey(HWND window, LPARAM key)
{
    Window* target = findWindow(window);
    auto found = findKey(key);
    if (target == nullptr || target->widget == nullptr || found == keyState().keys.end())
        return;
    std::unique_ptr<QKeyEvent> event = std::move(found->event);
    keyState().keys.erase(found);
    ++keyState().replaying;
    QApplication::sendEvent(target->widget, event.get());
    --keyState().replaying;
}

bool queuedKeyWithShift(LPARAM key)
{
    auto found = findKey(key);
    return found != keyState().keys.end() && (found->event->modifiers() & Qt::ShiftModifier);
}

void forgetQueuedKey(LPARAM key)
{
    auto found = findKey(key);
    if (found != keyState().keys.end())
        keyState().keys.erase(found);
}

bool asksForContextMenu(UINT message, WPARAM key, LPARAM queued)
{
    if (message == WM_KEYUP && key == VK_APPS)
        return true;
    return message == WM_KEYDOWN && key == VK_F10 && queuedKeyWithShift(queued);
}
