// The beep: a sine tone through the sound server, played to its end. Every call opens its own
// stream, so beeps from several threads never share state, and nothing is left to tear down
// when the process exits while a ring is still beeping.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/kernel.h"

namespace {

constexpr int sampleRate = 48000;
// Loud enough to be heard as an alert, well clear of clipping.
constexpr double amplitude = 0.4 * 32767;
// Short fades at both ends keep the tone free of clicks.
constexpr double fadeSeconds = 0.004;
// A short buffer starts the tone soon after the call and ends the call soon after the tone.
constexpr std::uint32_t bufferMs = 50;

std::vector<std::int16_t> sineTone(DWORD frequency, DWORD durationMs)
{
    const auto count = static_cast<std::size_t>(std::uint64_t{durationMs} * sampleRate / 1000);
    const double fadeSamples = fadeSeconds * sampleRate;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double edge = std::min<double>(i, count - 1 - i);
        const double envelope = std::min(1.0, edge / fadeSamples);
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate;
        samples[i] = static_cast<std::int16_t>(amplitude * envelope * std::sin(phase));
    }
    return samples;
}

bool playTone(const std::vector<std::int16_t>& samples)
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
    const bool played =
        pa_simple_write(stream, samples.data(), samples.size() * sizeof(samples[0]), &error) == 0 &&
        pa_simple_drain(stream, &error) == 0;
    pa_simple_free(stream);
    return played;
}

}  // namespace

// The frequencies Windows accepts. Without a sound server the call still takes the tone's
// time, so that a series of beeps keeps its rhythm.
BOOL Beep(DWORD frequency, DWORD durationMs)
{
    if (frequency < 37 || frequency > 32767)
        return FALSE;
    const auto start = std::chrono::steady_clock::now();
    if (!playTone(sineTone(frequency, durationMs)))
        std::this_thread::sleep_until(start + std::chrono::milliseconds(durationMs));
    return TRUE;
}
