// What the X server of the test's desktop (VirtualDesktop) tells about the windows on it.
#pragma once

#include <string>
#include <vector>

// The ids of the windows titled exactly so.
std::vector<std::string> windowsTitled(const std::string& title);

// The windows of the icons in icewm's notification area, which embeds each icon's window in
// a window of its own.
std::vector<std::string> trayIconWindows();
