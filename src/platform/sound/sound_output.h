// The sounds that the desktop plays for the program: tones through the sound server, and the
// sound theme's event sounds. Without a sound server, or without the libraries, nothing plays
// and the calls say so; they never wait for the sound to end.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

using ToneClock = std::chrono::steady_clock;

// Hands a sine tone of that frequency (Hz) and length to the sound server, which plays its
// last part after this returns; gives when the tone started, or nothing when there is no
// sound server to play it. Tones of several threads play one after the other.
std::optional<ToneClock::time_point> playTone(std::uint32_t frequency, std::uint32_t durationMs);

// Starts the sound theme's sound for the event (a freedesktop sound name such as
// "dialog-warning") and returns at once; false when the theme or the sound server is not there
// to play it.
bool playThemeSound(const char* eventId);
