// When the process's windows lose the keyboard, as the X display tells it, in the order it
// tells it. Qt learns of a loss at once but carries it out a tenth of a second later (it waits
// for the keyboard to come back to another of its windows first), and it closes every popup
// when it does: a menu opened meanwhile would close although nothing happened after it
// opened. The display's order says which losses came after a window appeared.
#pragma once

class QWidget;

// Watches the display's focus and map notices from now on; installed once, before the first
// window shows.
void watchKeyboardLosses();

// Whether one of the process's windows lost the keyboard after the widget's window was
// mapped: not for a loss from before, and not while its map is still on the way. Always
// without an X11 display, where every loss counts as it comes.
bool keyboardLostSinceMapped(QWidget* widget);
