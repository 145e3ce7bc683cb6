#include "platform/user/message_queue.h"

#include <QApplication>
#include <QEvent>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel.h"
#include "platform/qt/qt_application.h"
#include "platform/user/foreground.h"
#include "platform/user/window_object.h"
#include "platform/user/window_painting.h"

namespace {

// A message sent from another thread, waiting for the GUI thread to run it.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
};

// The object whose event wakes Qt's loop; while a modal wait is active it dispatches what is
// queued.
class MessagePump : public QObject {
public:
    bool event(QEvent* event) override;
};

// Set once the process has begun to exit. From then on no thread waits for the GUI thread, and
// threads still running reach neither the queue nor Qt, which are going away. Constant-
// initialised, so that it stands before any code runs and after everything else has gone.
std::atomic<bool> processExiting{false};

struct QueueState {
    std::mutex mutex;
    std::condition_variable sentHandled;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quitPending = false;
    int quitCode = 0;
    // When the last posted message was taken: paints wait for a queue that has been dry a moment.
    std::chrono::steady_clock::time_point lastTaken{};
    std::atomic<bool> wakePending{false};
    // How each open modal wait is ended, the innermost last.
    std::vector<std::function<void()>> modalEnds;
    // Made by the GUI thread at its first look at the queue; until then nothing waits that a
    // wake could concern.
    std::atomic<MessagePump*> pump{nullptr};
};

QEvent::Type wakeEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void markExiting();
bool messagesWaiting();
std::chrono::steady_clock::time_point lastMessageTaken();

// Made on first use by any thread, possibly during static initialisation, and never
// destroyed, so that threads still sending while the process exits find it intact. The pump
// and the Qt application it needs are the GUI thread's to make.
QueueState& queueState()
{
    static QueueState* state = [] {
        auto* made = new QueueState;
        std::atexit(markExiting);
        return made;
    }();
    if (state->pump.load() == nullptr && onGuiThread()) {
        qtApplication();
        state->pump.store(new MessagePump);
        paintAfterPostedMessages(messagesWaiting, lastMessageTaken);
    }
    return *state;
}

void markExiting()
{
    QueueState& state = queueState();
    std::lock_guard lock(state.mutex);
    processExiting = true;
    state.sentHandled.notify_all();
}

bool messagesWaiting()
{
    QueueState& state = queueState();
    std::lock_guard lock(state.mutex);
    return !state.posted.empty() || !state.sent.empty();
}

std::chrono::steady_clock::time_point lastMessageTaken()
{
    QueueState& state = queueState();
    std::lock_guard lock(state.mutex);
    return state.lastTaken;
}

// What the user types is shown at once: only the program's own messages (above all the notices
// of datagrams) make paints wait for a quiet queue.
bool isInputMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR ||
        message == WM_CONTEXTMENU;
}

bool passesFilter(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window != nullptr && !isWindowOrDescendant(window, message.hwnd))
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

bool takePosted(QueueState& state, HWND window, UINT filterMin, UINT filterMax, MSG* message)
{
    for (auto it = state.posted.begin(); it != state.posted.end(); ++it) {
        if (passesFilter(*it, window, filterMin, filterMax)) {
            *message = *it;
            state.posted.erase(it);
            if (!isInputMessage(message->message))
                state.lastTaken = std::chrono::steady_clock::now();
            return true;
        }
    }
    return false;
}

// Posted messages first, in their order; then the quit request; then due timers, which
// Windows also hands out only when nothing else waits.
bool takeMessage(HWND window, UINT filterMin, UINT filterMax, MSG* message, bool withQuit)
{
    QueueState& state = queueState();
    {
        std::lock_guard lock(state.mutex);
        if (takePosted(state, window, filterMin, filterMax, message))
            return true;
        if (withQuit && state.quitPending) {
            state.quitPending = false;
            *message =
                MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0, GetTickCount(), {}};
            return true;
        }
    }
    if (filterMin != 0 || filterMax != 0) {
        if (WM_TIMER < filterMin || WM_TIMER > filterMax)
            return false;
    }
    return takeDueTimer(window, message);
}

void handleSentMessages()
{
    QueueState& state = queueState();
    for (;;) {
        std::shared_ptr<SentMessage> request;
        {
            std::lock_guard lock(state.mutex);
            if (state.sent.empty())
                return;
            request = state.sent.front();
            state.sent.pop_front();
        }
        LRESULT result = callWindowProcedure(request->window, request->message, request->wParam,
                                             request->lParam);
        std::lock_guard lock(state.mutex);
        request->result = result;
        request->done = true;
        state.sentHandled.notify_all();
    }
}

// How long messages that keep coming (a flood of datagrams, each read announcing the next)
// may keep Qt's own events (input, painting) waiting: the desktop stays usable under them.
// Once per refresh of a 60 Hz screen is as often as painting can show anything; more often,
// windows that change with every message would be painted for nothing.
constexpr auto QT_TURN_INTERVAL = std::chrono::milliseconds(16);

std::chrono::steady_clock::time_point lastQtTurn;

void noteQtTurn()
{
    lastQtTurn = std::chrono::steady_clock::now();
}

bool qtTurnDue()
{
    return std::chrono::steady_clock::now() - lastQtTurn >= QT_TURN_INTERVAL;
}

// Within a modal wait: what is queued runs until Qt's turn is due; the rest runs on the next
// wake, after Qt's events.
void dispatchQueued()
{
    noteQtTurn();
    MSG message;
    while (takeMessage(nullptr, 0, 0, &message, false)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
        if (qtTurnDue()) {
            wakeMessageQueue();
            return;
        }
    }
    paintHeldWindows();
}

// The quit request is left queued: once the innermost wait has ended, the next one out sees it
// on the wake that its end brings, and the message loop last of all.
void endModalWaitOnQuit()
{
    QueueState& state = queueState();
    bool quitPending = false;
    {
        std::lock_guard lock(state.mutex);
        // Windows hands the quit request out only once no posted message waits.
        quitPending = state.quitPending && state.posted.empty();
    }
    if (quitPending && !state.modalEnds.empty())
        state.modalEnds.back()();
}

// Qt also sends the pump events of its own.
bool MessagePump::event(QEvent* event)
{
    if (event->type() != wakeEvent())
        return QObject::event(event);
    QueueState& state = queueState();
    state.wakePending = false;
    handleSentMessages();
    if (state.modalEnds.empty())
        return true;
    dispatchQueued();
    endModalWaitOnQuit();
    return true;
}

LRESULT sendFromOtherThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    QueueState& state = queueState();
    auto request = std::make_shared<SentMessage>(SentMessage{window, message, wParam, lParam});
    std::unique_lock lock(state.mutex);
    if (processExiting)
        return 0;
    state.sent.push_back(request);
    lock.unlock();
    wakeMessageQueue();
    lock.lock();
    state.sentHandled.wait(lock, [&] { return request->done || processExiting; });
    return request->done ? request->result : 0;
}

} // namespace

void wakeMessageQueue()
{
    if (processExiting)
        return;
    QueueState& state = queueState();
    // The GUI thread itself, outside a modal wait, looks at the queue before it waits again:
    // a wake would only cost it an empty turn of Qt's loop, for every message it posts (every
    // socket notification among them).
    if (onGuiThread() && state.modalEnds.empty())
        return;
    // Without a pump the GUI thread has not looked at the queue yet; it will before it waits.
    MessagePump* pump = state.pump.load();
    if (pump != nullptr && !state.wakePending.exchange(true))
        QCoreApplication::postEvent(pump, new QEvent(wakeEvent()));
}

ModalWait::ModalWait(std::function<void()> endWait)
{
    queueState().modalEnds.push_back(std::move(endWait));
    // What was queued before the wait began runs inside it too.
    wakeMessageQueue();
}

ModalWait::~ModalWait()
{
    queueState().modalEnds.pop_back();
    wakeMessageQueue();
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    if (message == nullptr || !onGuiThread())
        return -1;
    messageLoopRuns();
    for (;;) {
        if (qtTurnDue()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            noteQtTurn();
        }
        handleSentMessages();
        if (takeMessage(window, filterMin, filterMax, message, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        paintHeldWindows();
        userInputHandled();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        noteQtTurn();
    }
}

// A Qt key press travels as one message that already carries its text (see key_messages),
// so there is no character message left to make.
BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr)
        return FALSE;
    return message->message == WM_KEYDOWN || message->message == WM_KEYUP;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (message == nullptr)
        return 0;
    if (message->message == WM_TIMER && message->lParam != 0) {
        auto timerProc = reinterpret_cast<TIMERPROC>(message->lParam);
        timerProc(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    return callWindowProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (processExiting)
        return FALSE;
    if (window != nullptr && findWindow(window) == nullptr)
        return FALSE;
    QueueState& state = queueState();
    // No cursor position: nothing reads a posted message's, and asking the display for it
    // costs a round trip to the X server for every message, every socket notification included.
    {
        std::lock_guard lock(state.mutex);
        state.posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {}});
    }
    wakeMessageQueue();
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (processExiting)
        return 0;
    if (!onGuiThread())
        return sendFromOtherThread(window, message, wParam, lParam);
    return callWindowProcedure(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    QueueState& state = queueState();
    {
        std::lock_guard lock(state.mutex);
        state.quitPending = true;
        state.quitCode = exitCode;
    }
    wakeMessageQueue();
}
