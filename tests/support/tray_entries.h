// The tray menu's entries as the user sees them, the separator as an empty text.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string> TRAY_ENTRIES = {"Play wave on ring",
                                                      "Hide hosts window",
                                                      "Network Interface",
                                                      "Save preferences",
                                                      "About...",
                                                      "",
                                                      "Exit"};
