// The picture a notification-area icon shows, at whatever size the area asks for.
#pragma once

#include <QIcon>

// The icon's largest picture, drawn to fill the slot it is given in device pixels, as the
// Windows shell scales an icon to its slot: an XEmbed tray sets the size of the icon's window,
// a StatusNotifier host picks from the sizes offered, and either may work at any scale factor.
// Pixels of the source grow as whole blocks before a smooth step down, so that a small
// drawing stays crisp at a scale such as 1.5.
QIcon trayPicture(const QIcon& icon);
