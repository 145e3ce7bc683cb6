// What assistive technology (AT-SPI on Linux) sees of the program's windows: its top-level
// windows in the roles they are given, named by their titles; open popup menus among the
// application's windows; and notifications read out by a screen reader.
#pragma once

class QString;
class QWidget;

// Once, when the Qt application is made.
void installAccessibility();

// The roles of the program's own top-level windows.
enum class TopLevelRole { Frame, Dialog };

// Gives a top-level widget its role; before it is first shown.
void setTopLevelRole(QWidget* widget, TopLevelRole role);

// Has the screen reader say text, as a notification shown in the widget's window, wherever the
// keyboard is; nothing without a screen reader.
void announce(QWidget* widget, const QString& text);
