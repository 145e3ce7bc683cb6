// The program's own icon, which every window it opens carries in its caption and taskbar
// button, so that the desktop never shows its placeholder for one of them.
#pragma once

#include "platform/user_interface.h"

// Loaded once from the module; it lives as long as the process, as the windows showing it do.
HICON programIcon();
void giveProgramIcon(HWND window);
