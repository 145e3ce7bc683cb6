// Beep. Windows starts the tone at once and returns when it ends, so a series of beeps with
// pauses between keeps the rhythm of their lengths.
#include <chrono>
#include <optional>
#include <thread>

#include "platform/kernel.h"
#include "platform/sound/sound_output.h"

// The frequencies Windows accepts. The call takes the tone's time from its start, also without
// a sound server, so that a series of beeps keeps its rhythm.
BOOL Beep(DWORD frequency, DWORD durationMs)
{
    if (frequency < 37 || frequency > 32767)
        return FALSE;
    if (durationMs == 0)
        return TRUE;
    const ToneClock::time_point called = ToneClock::now();
    const std::optional<ToneClock::time_point> started = playTone(frequency, durationMs);
    std::this_thread::sleep_until(started.value_or(called) + std::chrono::milliseconds(durationMs));
    return TRUE;
}
