// Whether the desktop the program is to show on can be reached at all, asked before Qt
// starts: Qt without a display aborts with a message about reinstalling.
#pragma once

// Ends the process with status 1 and one line on standard error when the program would show
// on an X display that cannot be opened.
void requireDisplay();
