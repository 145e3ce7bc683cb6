// The system sounds: the desktop sound theme's event sounds, else the display's bell.
#include <canberra.h>

#include <QApplication>

#include "platform/qt/qt_application.h"
#include "platform/user_interface.h"

namespace {

class SoundThemePlayer {
public:
    SoundThemePlayer()
    {
        if (ca_context_create(&context_) != CA_SUCCESS)
            context_ = nullptr;
        else
            ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Quillmere", nullptr);
    }
    SoundThemePlayer(const SoundThemePlayer&) = delete;
    SoundThemePlayer& operator=(const SoundThemePlayer&) = delete;

    // Starts the sound and returns at once; false when the theme or the sound server is not
    // there to play it.
    bool play(const char* eventId)
    {
        return context_ != nullptr &&
            ca_context_play(context_, 0, CA_PROP_EVENT_ID, eventId, nullptr) == CA_SUCCESS;
    }

private:
    ca_context* context_ = nullptr;
};

// Never destroyed: tearing the sound connection down while the process exits could wait on
// its thread; the process's end takes it.
bool playThemeSound(const char* eventId)
{
    static auto* player = new SoundThemePlayer;
    return player->play(eventId);
}

} // namespace

BOOL MessageBeep(UINT type)
{
    if (type == MB_ICONEXCLAMATION && playThemeSound("dialog-warning"))
        return TRUE;
    qtApplication();
    QApplication::beep();
    return TRUE;
}
