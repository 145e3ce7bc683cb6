#include "app/preferences.h"

#include <cstddef>
#include <cstdio>

#include "platform/kernel.h"
#include "platform/shell.h"

std::int32_t hostWindowX;
std::int32_t hostWindowY;
std::int32_t hideHostsWindow;
std::int32_t playWaveOnRing;

namespace {

using PreferencesPath = char[MAX_PATH];

// The user's own file in the roaming application data folder. A bare file name means the
// Windows directory, which a user without administrator rights cannot write: saving there
// would fail while the user believes the settings kept.
bool userFilePath(PreferencesPath& path)
{
    char folder[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return false;
    // Windows' file functions take '/' as a separator too.
    const int length = std::snprintf(path, sizeof path, "%s/%s", folder, PREFERENCES_FILE);
    return length > 0 && static_cast<std::size_t>(length) < sizeof path;
}

// Where settings are saved: the user's file, or the bare name when the folder is unknown.
void savingPath(PreferencesPath& path)
{
    if (!userFilePath(path))
        lstrcpynA(path, PREFERENCES_FILE, sizeof path);
}

// Until the user's file exists, the settings that earlier installations saved in the Windows
// directory are the ones to start with.
void loadingPath(PreferencesPath& path)
{
    savingPath(path);
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        lstrcpynA(path, PREFERENCES_FILE, sizeof path);
}

std::int32_t loadSetting(const char* file, const char* section, const char* key)
{
    return static_cast<std::int32_t>(GetPrivateProfileIntA(section, key, 0, file));
}

// A failed write is not reported: the value stays in memory and the run goes on.
void saveSetting(const char* file, const char* section, const char* key, std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    WritePrivateProfileStringA(section, key, text, file);
}

} // namespace

void loadPreferences()
{
    PreferencesPath file;
    loadingPath(file);
    hostWindowX = loadSetting(file, "Host Window", "X");
    hostWindowY = loadSetting(file, "Host Window", "Y");
    hideHostsWindow = loadSetting(file, "Host Window", "Hide");
    playWaveOnRing = loadSetting(file, "Notify", "Play Wave");
}

void savePreferences()
{
    PreferencesPath file;
    savingPath(file);
    saveSetting(file, "Host Window", "X", hostWindowX);
    saveSetting(file, "Host Window", "Y", hostWindowY);
    saveSetting(file, "Host Window", "Hide", hideHostsWindow);
    saveSetting(file, "Notify", "Play Wave", playWaveOnRing);
}
