// Keyboard input of our windows goes through the message queue, as on Windows: a key press in
// a window's widget becomes a queued message, and only dispatching it (or IsDialogMessageA
// turning it into a dialog action) lets it take effect.
#pragma once

#include "platform/user_interface.h"

// Installs, once, the filter that catches key presses and context-menu requests.
void routeInputThroughQueue();

// Hands a queued key message's Qt event to the window's widget. Messages made by the program
// itself carry no Qt event and change nothing.
void replayQueuedKey(HWND window, LPARAM key);

// Whether the queued key was pressed together with Shift.
bool queuedKeyWithShift(LPARAM key);

// A key that a dialog turned into an action is never replayed.
void forgetQueuedKey(LPARAM key);

// Whether a key message asks for the context menu, as the Menu key does when released and
// Shift+F10 when pressed; the menu then comes as WM_CONTEXTMENU with the keyboard's position.
bool asksForContextMenu(UINT message, WPARAM key, LPARAM queued);
constexpr LPARAM KEYBOARD_CONTEXT_MENU = -1;
