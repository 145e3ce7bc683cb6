// The message boxes that the program shows, as the user sees and closes them.
#pragma once

#include <string>
#include <vector>

namespace messageboxes {

// The "title: text" of each message box that is up. On the GUI thread.
std::vector<std::string> shown();

// Closes every message box that is up, as the user's OK does, and gives "title: text" of
// each. On the GUI thread.
std::vector<std::string> closeAll();

// From the driver: waits until at least one box is up, closes the boxes and gives them.
std::vector<std::string> waitAndClose();

}
