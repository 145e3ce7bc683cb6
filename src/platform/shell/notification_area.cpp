#include "platform/shell/notification_area.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>

#include "platform/qt/qt_application.h"
#include "platform/user/window_object.h"
#include "platform/user_interface.h"
#include "platform/x11/window_manager.h"

namespace {

const char* const WATCHER_SERVICE = "org.kde.StatusNotifierWatcher";
// A watcher that does not answer at once is taken for absent: the next look asks again.
constexpr int WATCHER_TIMEOUT_MS = 500;
// How often a desktop without a notification area is looked at again: a panel that starts
// after the program gets the icon within about this long.
constexpr int LOOK_AGAIN_MS = 1000;

// As Qt decides it: a watcher on the session bus that says a host shows the items.
bool statusNotifierHostPresent()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(WATCHER_SERVICE).value())
        return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        WATCHER_SERVICE, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QString::fromLatin1(WATCHER_SERVICE) << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage answer = bus.call(ask, QDBus::Block, WATCHER_TIMEOUT_MS);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
        answer.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The system tray of the display's first screen, where Qt shows its windows on any display of
// today: one X screen spread over the monitors.
bool xembedTrayPresent()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    return systemTrayOnDisplay();
}

void tellTopLevelWindows()
{
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    for (HWND handle : allWindows()) {
        const Window* window = findWindow(handle);
        if (window != nullptr && !window->isChild())
            PostMessageA(handle, taskbarCreated, 0, 0);
    }
}

} // namespace

bool notificationAreaPresent()
{
    return statusNotifierHostPresent() || xembedTrayPresent();
}

void watchForNotificationArea()
{
    static QTimer* look = nullptr;
    if (look == nullptr) {
        look = new QTimer(&qtApplication());
        look->setInterval(LOOK_AGAIN_MS);
        QObject::connect(look, &QTimer::timeout, [] {
            if (!notificationAreaPresent())
                return;
            look->stop();
            tellTopLevelWindows();
        });
    }
    look->start();
}
