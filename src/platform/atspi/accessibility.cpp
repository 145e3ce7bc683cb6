#include "platform/atspi/accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QWindow>

#include "platform/kernel/ansi_text.h"
#include "platform/resources.h"
#include "platform/user/resource_lookup.h"
#include "platform/user/top_level_widget.h"
#include "platform/user/window_classes.h"
#include "platform/user/window_object.h"

namespace {

// The application's windows as Qt lists them, and also the popup menu that is open, which
// Qt leaves out: a menu that a screen reader cannot find cannot be read.
class ApplicationWithPopups : public QAccessibleApplication {
public:
    int childCount() const override { return static_cast<int>(windows().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const QList<QAccessibleInterface*> all = windows();
        return static_cast<int>(all.indexOf(const_cast<QAccessibleInterface*>(child)));
    }

    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> all = windows();
        return index >= 0 && index < all.size() ? all.at(index) : nullptr;
    }

private:
    static QList<QAccessibleInterface*> windows()
    {
        QList<QAccessibleInterface*> all;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Desktop)
                continue;
            QAccessibleInterface* root = window->accessibleRoot();
            if (root == nullptr || root->object() == nullptr)
                continue;
            const auto* widget = qobject_cast<const QWidget*>(root->object());
            if (window->type() == Qt::Popup && (widget == nullptr || !widget->isVisible()))
                continue;
            all.append(root);
        }
        return all;
    }
};

// A screen reader keeps its own copy of the application's windows, so a menu that opens is
// announced as a new one; its end is announced by Qt as the menu goes.
class PopupWatcher : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* menu = qobject_cast<QMenu*>(object);
        if (menu != nullptr && menu->isWindow()) {
            QAccessibleEvent created(menu, QAccessible::ObjectCreated);
            QAccessible::updateAccessibility(&created);
        }
        return false;
    }
};

// As on Windows, a window of the dialog class is a dialog; any other top-level window is a
// frame. The title is the name, which QAccessibleWidget takes from the window by itself.
QAccessibleInterface* topLevelInterface(TopLevelWidget* widget)
{
    const Window* window = findWindow(windowOfWidget(widget));
    const bool dialog = window != nullptr && window->windowClass == &dialogClass();
    return new QAccessibleWidget(widget, dialog ? QAccessible::Dialog : QAccessible::Window);
}

QAccessibleInterface* accessibleFor(const QString& key, QObject* object)
{
    if (object == qApp && key == QLatin1String("QApplication"))
        return new ApplicationWithPopups;
    if (auto* widget = dynamic_cast<TopLevelWidget*>(object))
        return topLevelInterface(widget);
    return nullptr;
}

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

// The AT-SPI announcement, sent from the object of the window on the connection that Qt's
// accessibility bridge made to the accessibility bus; without a screen reader there is none.
void announce(QWidget* widget, const QString& text)
{
    // Asked first: merely naming a D-Bus connection starts Qt's D-Bus thread.
    if (!QAccessible::isActive())
        return;
    QDBusConnection bus(QStringLiteral("a11y"));
    QAccessibleInterface* source = QAccessible::queryAccessibleInterface(widget);
    if (!bus.isConnected() || source == nullptr || text.isEmpty())
        return;
    constexpr int POLITE = 1;
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") +
        QString::number(QAccessible::uniqueId(source));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
    signal << QString() << POLITE << 0 << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    bus.send(signal);
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(accessibleFor);
    qApp->installEventFilter(new PopupWatcher);
}

void nameTemplateControls(HWND dialog, HINSTANCE instance, LPCSTR templateName)
{
    const int number = resourceNumber(templateName);
    if (instance == nullptr || number < 0)
        return;
    for (int i = 0; i < instance->accessibleNameCount; ++i) {
        const AccessibleNameResource& entry = instance->accessibleNames[i];
        Window* control =
            entry.dialog == number ? findWindow(GetDlgItem(dialog, entry.control)) : nullptr;
        if (control != nullptr && control->widget != nullptr)
            control->widget->setAccessibleName(ansiToQString(entry.name));
    }
}

void NotifyWinEvent(DWORD event, HWND window, LONG object, LONG child)
{
    const Window* found = findWindow(window);
    if (event != EVENT_OBJECT_LIVEREGIONCHANGED || object != OBJID_CLIENT || found == nullptr ||
        found->widget == nullptr)
        return;
    announce(found->widget, liveRegionText(window, child));
}
