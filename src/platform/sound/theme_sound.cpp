// The desktop sound theme's event sounds, through libcanberra.
#include <canberra.h>

#include "platform/sound/library_functions.h"
#include "platform/sound/sound_output.h"

namespace {

// libcanberra is opened with the first theme sound rather than linked: most runs play none,
// and it brings a sound-file decoder and a database library with it.
struct SoundThemeFunctions {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_play) play = nullptr;

    bool load()
    {
        const LibraryFunctions library("libcanberra.so.0");
        return library.find("ca_context_create", create) &&
            library.find("ca_context_change_props", changeProps) &&
            library.find("ca_context_play", play);
    }
};

class SoundThemePlayer {
public:
    // Without the library the player plays nothing, as without a sound server.
    SoundThemePlayer()
    {
        if (!functions_.load() || functions_.create(&context_) != CA_SUCCESS)
            context_ = nullptr;
        else
            functions_.changeProps(context_, CA_PROP_APPLICATION_NAME, "Quillmere", nullptr);
    }
    SoundThemePlayer(const SoundThemePlayer&) = delete;
    SoundThemePlayer& operator=(const SoundThemePlayer&) = delete;

    // Starts the sound and returns at once; false when the theme or the sound server is not
    // there to play it.
    bool play(const char* eventId)
    {
        return context_ != nullptr &&
            functions_.play(context_, 0, CA_PROP_EVENT_ID, eventId, nullptr) == CA_SUCCESS;
    }

private:
    SoundThemeFunctions functions_;
    ca_context* context_ = nullptr;
};

} // namespace

// Never destroyed: tearing the sound connection down while the process exits could wait on
// its thread; the process's end takes it.
bool playThemeSound(const char* eventId)
{
    static auto* player = new SoundThemePlayer;
    return player->play(eventId);
}
