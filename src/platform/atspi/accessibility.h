// What assistive technology (AT-SPI on Linux) sees of the program's windows: frames and
// dialogs in their roles, named by their titles; the names a module gives its template
// controls; open popup menus among the application's windows; and live-region events read
// out as announcements.
#pragma once

#include "platform/user_interface.h"

// Once, when the Qt application is made.
void installAccessibility();

// Gives the controls of a dialog just made from the named template the names its module
// holds for them.
void nameTemplateControls(HWND dialog, HINSTANCE instance, LPCSTR templateName);
