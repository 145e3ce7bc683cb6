// The GUI thread's message queue, riding on Qt's event loop. Shared by the facilities that
// post messages (controls, keys, timers) or wait modally (popup menus, message boxes).
#pragma once

#include <functional>

#include "platform/qt/gui_thread.h"
#include "platform/user_interface.h"

// Wakes the GUI thread's event loop, so that a waiting GetMessageA or a modal wait looks at
// the queue again. Any thread may call it.
void wakeMessageQueue();

// While one of these exists, queued messages are dispatched from inside Qt's nested event
// loop: ticks and socket notifications go on under an open popup menu or message box. A quit
// request ends the innermost wait through endWait, and stays queued for the loop outside it,
// as a Windows modal loop ends on WM_QUIT and posts it again.
class ModalWait {
public:
    explicit ModalWait(std::function<void()> endWait);
    ~ModalWait();
    ModalWait(const ModalWait&) = delete;
    ModalWait& operator=(const ModalWait&) = delete;
};

// Timers are produced, not stored: the queue asks for a due timer only when it holds no
// posted message. Gives true and fills message when a timer of a matching window is due.
bool takeDueTimer(HWND window, MSG* message);

// A destroyed window's timers go with it.
void killWindowTimers(HWND window);
