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

namespace {

// The role a top-level widget of the program's own was given; other widgets have none.
constexpr char ROLE_PROPERTY[] = "quillmereTopLevelRole";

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

// A top-level window's title is its name, which QAccessibleWidget takes from the window by
// itself.
QAccessibleInterface* accessibleFor(const QString& key, QObject* object)
{
    if (object == qApp && key == QLatin1String("QApplication"))
        return new ApplicationWithPopups;
    auto* widget = qobject_cast<QWidget*>(object);
    const QVariant role = widget != nullptr ? widget->property(ROLE_PROPERTY) : QVariant();
    if (!role.isValid())
        return nullptr;
    const bool dialog = role.toInt() == static_cast<int>(TopLevelRole::Dialog);
    return new QAccessibleWidget(widget, dialog ? QAccessible::Dialog : QAccessible::Window);
}

} // namespace

void installAccessibility()
{
    QAccessible::installFactory(accessibleFor);
    qApp->installEventFilter(new PopupWatcher);
}

void setTopLevelRole(QWidget* widget, TopLevelRole role)
{
    widget->setProperty(ROLE_PROPERTY, static_cast<int>(role));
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
