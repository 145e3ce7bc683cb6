// The preferences file with any content at all: loading reads every setting as a number
// without failing, and saving afterwards leaves a file that reads back exactly the values
// saved.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/preferences.h"
#include "fuzz_folder.h"
#include "platform/kernel.h"

namespace {

std::string preferencesPath;

struct Setting {
    const char* section;
    const char* key;
    std::int32_t* value;
};

// Row i is saved with saved[i] in LLVMFuzzerTestOneInput, so a new row needs a value there too.
// The names must match those in savePreferences.
const Setting SETTINGS[] = {
    {"Host Window", "X", &hostWindowX},
    {"Host Window", "Y", &hostWindowY},
    {"Host Window", "Hide", &hideHostsWindow},
    {"Notify", "Play Wave", &playWaveOnRing},
};

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An empty input passes, since 0 bytes written equals size 0. fclose counts as well, because
    // buffered bytes may reach the file only then.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string folder = makeFuzzFolder("profile");
    if (folder.empty())
        std::abort();
    // Has to be set before the first loadPreferences, which asks for the folder on each call.
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    preferencesPath = folder + "/" + PREFERENCES_FILE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    writeFile(preferencesPath, data, size);
    // The loaded values are not checked: loading only has to return, whatever the bytes are.
    loadPreferences();

    // INT_MIN gives the longest text, 11 characters. Three of the values differ from the default 0
    // of the read below, so a key that was not saved shows up.
    const std::int32_t saved[] = {INT_MIN, static_cast<std::int32_t>(size), 1, -1};
    for (std::size_t i = 0; i < std::size(SETTINGS); ++i)
        *SETTINGS[i].value = saved[i];
    savePreferences();
    for (std::size_t i = 0; i < std::size(SETTINGS); ++i) {
        const Setting& setting = SETTINGS[i];
        const auto read = static_cast<std::int32_t>(
            GetPrivateProfileIntA(setting.section, setting.key, 0, PREFERENCES_FILE));
        if (read != saved[i]) {
            std::fprintf(stderr, "%s/%s reads %d after saving %d\n", setting.section, setting.key,
                         static_cast<int>(read), static_cast<int>(saved[i]));
            std::abort();
        }
    }
    return 0;
}
