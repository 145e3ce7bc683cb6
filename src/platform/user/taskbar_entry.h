// Keeping a window out of the desktop's task bar, as a tool window is on Windows. Qt has no
// flag for it: on X11 the window carries the window manager's skip-taskbar state.
#pragma once

class QWidget;

// Call before the window is mapped; Qt keeps states it does not manage when it maps it.
void keepOutOfTaskbar(QWidget* widget);
