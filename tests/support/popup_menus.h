// The popup menus that the program opens, as the user sees them and picks from them.
#pragma once

#include <QRect>

#include <string>
#include <vector>

class QMenu;

namespace popupmenus {

// From the driver: waits until a popup menu is open; null when none opened in time.
QMenu* waitForPopup();
// Whether a popup menu is open now.
bool popupOpen();

// The texts of the open popup's entries; separators as empty texts.
std::vector<std::string> entries(QMenu* menu);
// The open popup's frame on the screen.
QRect geometry(QMenu* menu);
// Picks an entry with a real mouse click, as the user does.
void click(QMenu* menu, const std::string& text);
// Closes the popup with the Escape key.
void dismiss(QMenu* menu);

} // namespace popupmenus
