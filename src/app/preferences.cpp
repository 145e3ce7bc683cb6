#include "app/preferences.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "app/process_handles.h"
#include "app/tray_icon.h"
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

// The error code of a failed write, or 0 when it went through.
DWORD saveSetting(const char* file, const char* section, const char* key, std::int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    if (WritePrivateProfileStringA(section, key, text, file))
        return 0;
    const DWORD error = GetLastError();
    // A failure without a code is a failure all the same.
    return error != 0 ? error : ERROR_WRITE_FAULT;
}

// The system's own words for an error, without the line end they come with.
void describeError(DWORD error, char* reason, DWORD size)
{
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reason, size, nullptr);
    if (length == 0) {
        std::snprintf(reason, size, "Error %lu.", static_cast<unsigned long>(error));
        return;
    }
    std::size_t end = std::strlen(reason);
    while (end > 0 &&
           (reason[end - 1] == '\r' || reason[end - 1] == '\n' || reason[end - 1] == ' '))
        reason[--end] = '\0';
}

// The user chose to save and believes the settings kept: a save that did not reach the file
// says so, once for the whole save, without a box that waits for an answer. The values stay
// in memory, and the next save tries again. The reason comes first so that a long path is
// what a full balloon cuts.
void tellSaveFailure(const char* file, DWORD error)
{
    char reason[128];
    describeError(error, reason, sizeof reason);
    char notice[256];
    if (std::snprintf(notice, sizeof notice, "%s The preferences were not saved in %s.", reason,
                      file) < 0)
        return;
    notifyIconBalloon(hostsWindow, TRAY_ICON_ID, "Quillmere II: preferences not saved", notice);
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
    // Each setting is tried, whatever became of the one before; the first failure is told.
    const DWORD errors[] = {
        saveSetting(file, "Host Window", "X", hostWindowX),
        saveSetting(file, "Host Window", "Y", hostWindowY),
        saveSetting(file, "Host Window", "Hide", hideHostsWindow),
        saveSetting(file, "Notify", "Play Wave", playWaveOnRing),
    };
    for (const DWORD error : errors) {
        if (error != 0) {
            tellSaveFailure(file, error);
            return;
        }
    }
}
