// What the windows tell assistive technology beyond their titles: the names that a module
// gives the controls of its dialog templates, and the live regions whose changes are read out
// (NotifyWinEvent).
#pragma once

#include "platform/user_interface.h"

// Gives the controls of a dialog just made from the named template the names its module
// holds for them.
void nameTemplateControls(HWND dialog, HINSTANCE instance, LPCSTR templateName);
