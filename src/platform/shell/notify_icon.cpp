// The notification-area icon on QSystemTrayIcon. Icons are told apart by their window and
// identifier, as the shell tells them apart; clicks come back to the window as its callback
// message, with the identifier and the mouse message.
#include <cstring>
#include <memory>
#include <utility>

#include <QApplication>
#include <QSystemTrayIcon>

#include "platform/kernel/ansi_text.h"
#include "platform/kernel/handle_table.h"
#include "platform/qt/qt_application.h"
#include "platform/shell.h"
#include "platform/shell/notification_area.h"
#include "platform/shell/tray_picture.h"
#include "platform/user/foreground.h"
#include "platform/user/icon_handle.h"
#include "platform/user/window_object.h"
#include "platform/user_interface.h"

namespace {

using IconKey = std::pair<HWND, UINT>;

// Never destroyed, as the Qt application whose objects they are is not.
ObjectTable<IconKey, QSystemTrayIcon>& trayIcons()
{
    static auto* icons = new ObjectTable<IconKey, QSystemTrayIcon>;
    return *icons;
}

// Qt reports activations, not buttons; each becomes the mouse message that starts it.
LPARAM mouseMessageFor(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return WM_LBUTTONDOWN;
    case QSystemTrayIcon::Context:
        return WM_RBUTTONDOWN;
    case QSystemTrayIcon::DoubleClick:
        return WM_LBUTTONDBLCLK;
    default:
        return 0;
    }
}

void postClicks(QSystemTrayIcon& icon, HWND window, UINT id, UINT callbackMessage)
{
    QObject::connect(&icon, &QSystemTrayIcon::activated, &icon,
                     [window, id, callbackMessage](QSystemTrayIcon::ActivationReason reason) {
                         // The shell gives the foreground to the program whose icon the
                         // user clicked, so that the menu it opens can take the keys.
                         noteUserInput();
                         if (const LPARAM mouse = mouseMessageFor(reason); mouse != 0)
                             PostMessageA(window, callbackMessage, id, mouse);
                     });
}

QString fieldText(const char* field, std::size_t size)
{
    return ansiToQString(field, static_cast<int>(strnlen(field, size)));
}

// The icon is copied: the program destroys its handle right after adding. Without a
// notification area the request fails, as on Windows, and the program falls back to its own
// ways; when an area appears later, such as that of a panel started after a program started
// at login, the program is told as Windows tells it, and adds the icon again. Qt is not asked
// before an area is there: it decides once whether to use a StatusNotifier host.
BOOL addIcon(const NOTIFYICONDATAA& data)
{
    QApplication& application = qtApplication();
    const IconKey key{data.hWnd, data.uID};
    if (trayIcons().contains(key))
        return FALSE;
    if (!notificationAreaPresent()) {
        watchForNotificationArea();
        return FALSE;
    }
    auto icon = std::make_unique<QSystemTrayIcon>(&application);
    if ((data.uFlags & NIF_ICON) != 0 && data.hIcon != nullptr)
        icon->setIcon(trayPicture(data.hIcon->icon));
    if ((data.uFlags & NIF_TIP) != 0)
        icon->setToolTip(fieldText(data.szTip, sizeof data.szTip));
    if ((data.uFlags & NIF_MESSAGE) != 0)
        postClicks(*icon, data.hWnd, data.uID, data.uCallbackMessage);
    icon->show();
    trayIcons().add(key, std::move(icon));
    return TRUE;
}

QSystemTrayIcon::MessageIcon balloonKind(DWORD flags)
{
    switch (flags & 0x0F) {
    case NIIF_INFO:
        return QSystemTrayIcon::Information;
    case NIIF_WARNING:
        return QSystemTrayIcon::Warning;
    default:
        return QSystemTrayIcon::NoIcon;
    }
}

// A desktop without a notification area has no icon to hold a balloon: its text becomes the
// tooltip of the icon's window, so that it still reaches the user without a box in the way.
void showBalloonWithoutIcon(const NOTIFYICONDATAA& data)
{
    Window* window = findWindow(data.hWnd);
    if (window == nullptr || window->widget == nullptr)
        return;
    const QString title = fieldText(data.szInfoTitle, sizeof data.szInfoTitle);
    const QString info = fieldText(data.szInfo, sizeof data.szInfo);
    window->widget->setToolTip(title.isEmpty() ? info : title + '\n' + info);
}

// An icon whose add failed is not there to modify, and its balloon goes to the tooltip; so
// does that of an icon whose notification area has gone.
BOOL modifyIcon(const NOTIFYICONDATAA& data)
{
    QSystemTrayIcon* found = trayIcons().find({data.hWnd, data.uID});
    if (found == nullptr) {
        if ((data.uFlags & NIF_INFO) != 0)
            showBalloonWithoutIcon(data);
        return FALSE;
    }
    QSystemTrayIcon& icon = *found;
    if ((data.uFlags & NIF_ICON) != 0 && data.hIcon != nullptr)
        icon.setIcon(trayPicture(data.hIcon->icon));
    if ((data.uFlags & NIF_TIP) != 0)
        icon.setToolTip(fieldText(data.szTip, sizeof data.szTip));
    const bool shown = QSystemTrayIcon::isSystemTrayAvailable();
    if ((data.uFlags & NIF_INFO) != 0 && !shown)
        showBalloonWithoutIcon(data);
    if ((data.uFlags & NIF_INFO) != 0 && shown)
        icon.showMessage(fieldText(data.szInfoTitle, sizeof data.szInfoTitle),
                         fieldText(data.szInfo, sizeof data.szInfo), balloonKind(data.dwInfoFlags),
                         static_cast<int>(data.uTimeout));
    return shown;
}

BOOL deleteIcon(const NOTIFYICONDATAA& data)
{
    return trayIcons().remove({data.hWnd, data.uID}) != nullptr;
}

} // namespace

BOOL Shell_NotifyIconA(DWORD command, NOTIFYICONDATAA* data)
{
    if (data == nullptr)
        return FALSE;
    switch (command) {
    case NIM_ADD:
        return addIcon(*data);
    case NIM_MODIFY:
        return modifyIcon(*data);
    case NIM_DELETE:
        return deleteIcon(*data);
    default:
        return FALSE;
    }
}
