// Who may take the keyboard. Windows lets a process bring its windows to the foreground only
// while it has the foreground, or while the user gives it (an input event to one of its
// windows, a click on its notification-area icon); any other show leaves the keyboard where
// it is and asks for the user's attention instead. So a ring or a datagram that shows a
// window never takes the keys a person is typing into another program.
#pragma once

// Notes that the user's input reached the process. It gives the foreground until the message
// loop next waits for more: the messages this input causes are handled by then.
void noteUserInput();

// Watches the process's windows for the user's input; installed once.
void watchUserInput();

// The message loop is about to wait: whatever the user's last input caused has been handled.
void userInputHandled();

// The message loop asks for a message: start-up, whose windows the user asked for by starting
// the program, is over.
void messageLoopRuns();

// Whether a show may activate a window of the process now.
bool mayTakeForeground();
