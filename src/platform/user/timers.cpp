/*
 * Runs window timers on QTimer clocks whose timeouts only mark a timer due and wake the message
 * queue. takeDueTimer later turns one such mark into a WM_TIMER message, so timer procedures are
 * not called from here. The timers share one list, searched by window and id. SetTimer accepts
 * calls only on the GUI thread.
 */
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/user/message_queue.h"
#include "platform/user/window_object.h"

namespace {

// Windows raises shorter periods to this.
constexpr UINT SHORTEST_PERIOD_MS = 10;

struct Timer {
    HWND window;
    UINT_PTR id;
    TIMERPROC procedure;
    QTimer clock;
    // A timer that comes due again before its WM_TIMER was taken stays due once.
    bool due = false;
    std::uint64_t dueOrder = 0;
};

std::vector<std::unique_ptr<Timer>>& timers()
{
    // Never deleted, so no QTimer is destroyed during the program's static cleanup.
    static auto* all = new std::vector<std::unique_ptr<Timer>>;
    return *all;
}

std::uint64_t nextDueOrder()
{
    static std::uint64_t counter = 0;
    return ++counter;
}

auto findTimer(HWND window, UINT_PTR id)
{
    auto& all = timers();
    return std::find_if(all.begin(), all.end(), [&](const std::unique_ptr<Timer>& timer) {
        return timer->window == window && timer->id == id;
    });
}

void comeDue(Timer& timer)
{
    if (timer.due)
        return;
    timer.due = true;
    timer.dueOrder = nextDueOrder();
    wakeMessageQueue();
}

} // namespace

bool takeDueTimer(HWND window, MSG* message)
{
    Timer* earliest = nullptr;
    for (const auto& timer : timers()) {
        // A null window takes timers of every window; otherwise the timer's window must be the
        // given one or a descendant.
        if (!timer->due || (window != nullptr && !isWindowOrDescendant(window, timer->window)))
            continue;
        // With due orders 5 and 3 waiting, 3 is taken first.
        if (earliest == nullptr || timer->dueOrder < earliest->dueOrder)
            earliest = timer.get();
    }
    if (earliest == nullptr)
        return false;
    // The next timeout draws a new, higher number, so a fast timer queues behind others already
    // due.
    earliest->due = false;
    *message = MSG{earliest->window,
                   WM_TIMER,
                   earliest->id,
                   reinterpret_cast<LPARAM>(earliest->procedure),
                   0,
                   {}};
    return true;
}

void killWindowTimers(HWND window)
{
    auto& all = timers();
    std::erase_if(all,
                  [&](const std::unique_ptr<Timer>& timer) { return timer->window == window; });
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC timerProc)
{
    if (findWindow(window) == nullptr || !onGuiThread())
        return 0;
    auto existing = findTimer(window, id);
    Timer* timer = existing != timers().end() ? existing->get() : nullptr;
    if (timer == nullptr) {
        auto made = std::make_unique<Timer>();
        made->window = window;
        made->id = id;
        timer = made.get();
        // The lambda keeps a raw pointer: the Timer stays at its address when the vector grows,
        // and its clock dies with it.
        QObject::connect(&timer->clock, &QTimer::timeout, [timer] { comeDue(*timer); });
        timers().push_back(std::move(made));
    }
    timer->procedure = timerProc;
    timer->clock.setTimerType(Qt::PreciseTimer);
    // QTimer takes an int, hence the upper bound; a period of 0 becomes 10.
    UINT period = std::clamp<UINT>(elapseMs, SHORTEST_PERIOD_MS, std::numeric_limits<int>::max());
    timer->clock.start(static_cast<int>(period));
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto found = findTimer(window, id);
    if (found == timers().end())
        return FALSE;
    // This also drops a due mark that was not yet taken.
    timers().erase(found);
    return TRUE;
}
