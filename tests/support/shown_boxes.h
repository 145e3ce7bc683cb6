// The message boxes that a watch saw, as the user read them, for the driver of a program.
#pragma once

#include <string>
#include <vector>

#include "support/message_box_watch.h"

// "title: text" of each box in order, with " (not an error box with OK)" behind a box that
// lacks the error icon or shows other buttons than OK.
std::vector<std::string> shownBoxes(const MessageBoxWatch& watch);
