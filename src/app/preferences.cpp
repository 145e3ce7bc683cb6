#include "app/preferences.h"

#include <cstdio>

#include "platform/kernel.h"

std::int32_t hostWindowX;
std::int32_t hostWindowY;
std::int32_t hideHostsWindow;
std::int32_t playWaveOnRing;

namespace {

std::int32_t loadSetting(const char* section, const char* key)
{
    return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, 0, PREFERENCES_FILE));
}

// A failed write is not reported: the value stays in memory and the run goes on.
void saveSetting(const char* section, const char* key, std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    WritePrivateProfileStringA(section, key, text, PREFERENCES_FILE);
}

} // namespace

void loadPreferences()
{
    hostWindowX = loadSetting("Host Window", "X");
    hostWindowY = loadSetting("Host Window", "Y");
    hideHostsWindow = loadSetting("Host Window", "Hide");
    playWaveOnRing = loadSetting("Notify", "Play Wave");
}

void savePreferences()
{
    saveSetting("Host Window", "X", hostWindowX);
    saveSetting("Host Window", "Y", hostWindowY);
    saveSetting("Host Window", "Hide", hideHostsWindow);
    saveSetting("Notify", "Play Wave", playWaveOnRing);
}
