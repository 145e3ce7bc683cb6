#include "platform/user/window_painting.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

// How long a window's update may wait behind posted messages. Under a flood of datagrams every
// chat line that reaches a chat window asks for a paint, and each paint of a window ends in a
// round trip to the display: painted on every one of Qt's turns (60 a second), the twenty chat
// windows of a flood took a third of the GUI thread's time, and the datagrams waited behind them.
// Ten paints a second still show a conversation as it goes.
constexpr auto LONGEST_PAINT_WAIT = std::chrono::milliseconds(100);

class PaintOrder : public QObject {
public:
    explicit PaintOrder(std::function<bool()> messagesWaiting)
        : messagesWaiting(std::move(messagesWaiting))
    {
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, [this] { paintHeld(); });
        qApp->installEventFilter(this);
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
        if (!messagesWaiting() || waited >= LONGEST_PAINT_WAIT) {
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
        return true;
    }

private:
    std::function<bool()> messagesWaiting;
    std::vector<QPointer<QWidget>> held;
    std::chrono::steady_clock::time_point lastPaint{};
    QTimer deadline;
    bool releasing = false;
};

// Never destroyed, as the message queue's pump: Qt's objects go first at exit.
PaintOrder* order = nullptr;

} // namespace

void paintAfterPostedMessages(std::function<bool()> messagesWaiting)
{
    order = new PaintOrder(std::move(messagesWaiting));
}

void paintHeldWindows()
{
    if (order)
        order->paintHeld();
}
