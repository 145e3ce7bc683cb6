// The beep: a sine tone through the sound server, played to its end. Every call opens its own
// stream, so beeps from several threads never share state, and nothing is left to tear down
// when the process exits while a ring is still beeping.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <thread>

#include "platform/kernel.h"

namespace {

constexpr int sampleRate = 48000;
// Loud enough to be heard as an alert, well clear of clipping.
constexpr double amplitude = 0.4 * 32767;
// Short fades at both ends keep the tone free of clicks.
constexpr double fadeSamples = 0.004 * sampleRate;
// A short buffer starts the tone soon after the call and ends the call soon after the tone.
constexpr std::uint32_t bufferMs = 50;

// A tenth of a second of sound.
using Piece = std::array<std::int16_t, sampleRate / 10>;

// The tone is made and written a piece at a time, so that even a long one needs no more
// memory than a piece.
class SineTone {
public:
    SineTone(DWORD frequency, DWORD durationMs)
        : frequency_(frequency), count_(std::uint64_t{durationMs} * sampleRate / 1000)
    {
    }

    bool finished() const { return next_ == count_; }

    // Fills piece with the next samples; gives how many.
    std::size_t fill(Piece& piece)
    {
        const std::size_t n = std::min<std::uint64_t>(piece.size(), count_ - next_);
        for (std::size_t i = 0; i < n; ++i, ++next_) {
            const double edge = static_cast<double>(std::min(next_, count_ - 1 - next_));
            const double envelope = std::min(1.0, edge / fadeSamples);
            const double phase =
                2 * std::numbers::pi * frequency_ * static_cast<double>(next_) / sampleRate;
            piece[i] = static_cast<std::int16_t>(amplitude * envelope * std::sin(phase));
        }
        return n;
    }

private:
    double frequency_;
    std::uint64_t count_;
    std::uint64_t next_ = 0;
};

bool playTone(SineTone tone)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 1};
    constexpr std::uint32_t byDefault = static_cast<std::uint32_t>(-1);
    const pa_buffer_attr buffer{byDefault, bufferMs * sampleRate / 1000 * sizeof(std::int16_t),
                                byDefault, byDefault, byDefault};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Quillmere", PA_STREAM_PLAYBACK, nullptr, "Beep",
                                      &format, nullptr, &buffer, &error);
    if (stream == nullptr)
        return false;
    Piece piece;
    bool played = true;
    while (played && !tone.finished()) {
        const std::size_t count = tone.fill(piece);
        played = pa_simple_write(stream, piece.data(), count * sizeof(piece[0]), &error) == 0;
    }
    played = played && pa_simple_drain(stream, &error) == 0;
    pa_simple_free(stream);
    return played;
}

} // namespace

// The frequencies Windows accepts. Without a sound server the call still takes the tone's
// time, so that a series of beeps keeps its rhythm.
BOOL Beep(DWORD frequency, DWORD durationMs)
{
    if (frequency < 37 || frequency > 32767)
        return FALSE;
    if (durationMs == 0)
        return TRUE;
    const auto start = std::chrono::steady_clock::now();
    if (!playTone(SineTone(frequency, durationMs)))
        std::this_thread::sleep_until(start + std::chrono::milliseconds(durationMs));
    return TRUE;
}
