#include "platform/atspi/accessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <deque>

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

// How long a notification stays in the tree: a screen reader asks for its role and name
// after the event has reached it, maybe while its speech queue is long.
constexpr int NOTIFICATION_LIFETIME_MS = 30000;
// A flood of lines from the network keeps no more than these in the tree at once; the oldest
// goes first, long said or never to be.
constexpr std::size_t MOST_NOTIFICATIONS = 32;

// A notification as a screen reader knows one from a desktop's notification bubbles: an
// object of the notification role whose name is what it says. It has no widget; the object
// it stands for carries its life, and goes with the window that raised it.
class SpokenNotification : public QAccessibleObject {
public:
    SpokenNotification(QObject* carrier, QWidget* window, const QString& text)
        : QAccessibleObject(carrier), window_(window), text_(text)
    {
    }

    QAccessibleInterface* parent() const override
    {
        return window_ != nullptr ? QAccessible::queryAccessibleInterface(window_) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? text_ : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<QWidget> window_;
    QString text_;
};

// The objects that carry the notifications still in the tree, oldest first.
std::deque<QPointer<QObject>>& notificationCarriers()
{
    static std::deque<QPointer<QObject>> carriers;
    return carriers;
}

QObject* newNotificationCarrier(QWidget* window)
{
    std::deque<QPointer<QObject>>& carriers = notificationCarriers();
    while (!carriers.empty() &&
           (carriers.front().isNull() || carriers.size() >= MOST_NOTIFICATIONS)) {
        delete carriers.front().data();
        carriers.pop_front();
    }
    carriers.emplace_back(new QObject(window));
    return carriers.back().data();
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

// Orca, as desktops ship it, reads out an object of the notification role when it is shown,
// wherever the keyboard is, and has no ear for the announcement event of newer AT-SPI. Each
// text gets an object of its own, so that one said quickly after another is not lost.
void announce(QWidget* widget, const QString& text)
{
    if (!QAccessible::isActive() || text.isEmpty())
        return;
    QWidget* window = widget->window();
    QObject* carrier = newNotificationCarrier(window);
    auto* notification = new SpokenNotification(carrier, window, text);
    QAccessible::registerAccessibleInterface(notification);
    QAccessibleEvent shown(notification, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QTimer::singleShot(NOTIFICATION_LIFETIME_MS, carrier, [carrier, notification] {
        QAccessibleEvent hidden(notification, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hidden);
        carrier->deleteLater();
    });
}
