// The four settings kept between runs in "quillmere.ini", the user's own file in the roaming
// application data folder.
#pragma once

#include <cstdint>

#define PREFERENCES_FILE "quillmere.ini"

extern std::int32_t hostWindowX;
extern std::int32_t hostWindowY;
extern std::int32_t hideHostsWindow;
extern std::int32_t playWaveOnRing;

void loadPreferences();
// A save that does not reach the file tells the user, at the tray icon or else in the hosts
// window's tooltip; the values stay in memory.
void savePreferences();
