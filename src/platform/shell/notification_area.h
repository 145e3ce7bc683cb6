// The desktop's notification area, of either kind a Linux desktop offers: a StatusNotifier
// host on the session bus, or an XEmbed system tray on the X11 display.
#pragma once

// Asked without Qt's own test, which settles once for the whole run whether to use the
// StatusNotifier host: a host that comes later would never be used.
bool notificationAreaPresent();

// Once an add has failed: watches for a notification area to appear, and then tells every
// top-level window with the registered message "TaskbarCreated", as the Windows shell does
// when it makes its taskbar, so that the program adds its icon again.
void watchForNotificationArea();
