#include "platform/user/window_painting.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace {

// How long a window's update may wait behind posted messages. Under a flood of datagrams every
// chat line that reaches a chat window asks for a paint, and each paint of a window ends in a
// round trip to the display: painted on every one of Qt's turns (60 a second), the twenty chat
// windows of a flood took a third of the GUI thread's time, and the datagrams waited behind them.
// Ten paints a second still show a conversation as it goes.
constexpr auto LONGEST_PAINT_WAIT = std::chrono::milliseconds(100);

// How long the queue must have stayed dry before what was held is painted. Under a flood the
// queue runs dry for a moment between every two batches of datagrams that the reading thread
// hands over, and every paint of a window whose last paint the server may still be reading waits
// for a round trip to the display (Qt's shared-memory image is not drawn into meanwhile):
// painting at each such moment had twenty chat windows wait for some two hundred round trips in
// a flood's first 400 ms, and an info request behind them for 300 ms. A flood's batches come
// within a few milliseconds of each other; a chat line shown 20 ms later looks no later.
constexpr auto QUIET_BEFORE_PAINT = std::chrono::milliseconds(20);

class PaintOrder : public QObject {
public:
    PaintOrder(std::function<bool()> messagesWaiting,
               std::function<std::chrono::steady_clock::time_point()> lastMessageTaken)
        : messagesWaiting(std::move(messagesWaiting)), lastMessageTaken(std::move(lastMessageTaken))
    {
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, [this] { paintHeld(); });
        quiet.setSingleShot(true);
        connect(&quiet, &QTimer::timeout, this, [this] { paintHeldOnceQuiet(); });
        qApp->installEventFilter(this);
    }

    // The queue has run dry: what was held is painted once it has stayed so for a moment.
    void paintHeldOnceQuiet()
    {
        if (held.empty())
            return;
        std::optional<std::chrono::steady_clock::duration> left = quietLeft();
        if (!left)
            return;
        if (*left <= std::chrono::steady_clock::duration::zero())
            paintHeld();
        else if (!quiet.isActive())
            quiet.start(std::chrono::ceil<std::chrono::milliseconds>(*left));
    }

    void paintHeld()
    {
        if (held.empty())
            return;
        deadline.stop();
        lastPaint = std::chrono::steady_clock::now();
        std::vector<QPointer<QWidget>> due = std::exchange(held, {});
        releasing = true;
        for (const QPointer<QWidget>& window : due) {
            if (window.isNull())
                continue;
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(window.data(), &request);
        }
        releasing = false;
    }

protected:
    // Qt sends a window one update request for all that changed in it since it was last painted,
    // and no other until that one has been handled: a held request is sent again when it is due.
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || releasing || !target->isWidgetType())
            return false;
        auto waited = std::chrono::steady_clock::now() - lastPaint;
        std::optional<std::chrono::steady_clock::duration> left = quietLeft();
        bool quietQueue = left && *left <= std::chrono::steady_clock::duration::zero();
        if (quietQueue || waited >= LONGEST_PAINT_WAIT) {
            paintHeld();
            lastPaint = std::chrono::steady_clock::now();
            return false;
        }
        auto* window = static_cast<QWidget*>(target);
        if (std::find(held.begin(), held.end(), window) == held.end())
            held.emplace_back(window);
        if (!deadline.isActive())
            deadline.start(
                std::chrono::ceil<std::chrono::milliseconds>(LONGEST_PAINT_WAIT - waited));
        paintHeldOnceQuiet();
        return true;
    }

private:
    // How much longer the queue must stay dry before what is held is painted (none or less once
    // it has been dry a moment); nothing while posted messages wait.
    std::optional<std::chrono::steady_clock::duration> quietLeft() const
    {
        if (messagesWaiting())
            return std::nullopt;
        return QUIET_BEFORE_PAINT - (std::chrono::steady_clock::now() - lastMessageTaken());
    }

    std::function<bool()> messagesWaiting;
    std::function<std::chrono::steady_clock::time_point()> lastMessageTaken;
    std::vector<QPointer<QWidget>> held;
    std::chrono::steady_clock::time_point lastPaint{};
    QTimer deadline;
    QTimer quiet;
    bool releasing = false;
};

// Never destroyed, as the message queue's pump: Qt's objects go first at exit.
PaintOrder* order = nullptr;

} // namespace

void paintAfterPostedMessages(
    std::function<bool()> messagesWaiting,
    std::function<std::chrono::steady_clock::time_point()> lastMessageTaken)
{
    order = new PaintOrder(std::move(messagesWaiting), std::move(lastMessageTaken));
}

void paintHeldWindows()
{
    if (order)
        order->paintHeldOnceQuiet();
}
