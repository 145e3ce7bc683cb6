// The tone: a sine wave through the sound server. One stream serves the tones of all threads,
// one tone at a time, since opening a stream costs milliseconds that every tone of a series
// would add to its rhythm; it is closed once it has been idle for a while, so that the sound
// device may sleep between rings.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>

#include "platform/sound/library_functions.h"
#include "platform/sound/sound_output.h"

namespace {

constexpr int sampleRate = 48000;
// Loud enough to be heard as an alert, well clear of clipping.
constexpr double amplitude = 0.4 * 32767;
// Short fades at both ends keep the tone free of clicks.
constexpr double fadeSamples = 0.004 * sampleRate;
// The server holds a fifth of a second, twice a ring's tone: a writer held up on a busy machine
// cannot break such a tone up (with 50 ms it did), and a larger buffer made the server start
// the tones less punctually (a second put them up to 15 ms off their rhythm). Playback starts
// with a tone's first millisecond.
constexpr std::uint32_t bufferMs = 200;

// A tenth of a second of sound.
using Piece = std::array<std::int16_t, sampleRate / 10>;

// The tone is made and written a piece at a time, so that even a long one needs no more
// memory than a piece.
class SineTone {
public:
    SineTone(std::uint32_t frequency, std::uint32_t durationMs)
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

using Clock = ToneClock;

// The sound server's simple interface is opened with the first tone rather than linked: most
// runs never beep, and it brings the server's client library and a sound-file library with it.
struct SimpleStreamFunctions {
    decltype(&pa_simple_new) open = nullptr;
    decltype(&pa_simple_write) write = nullptr;
    decltype(&pa_simple_free) close = nullptr;

    bool load()
    {
        const LibraryFunctions library("libpulse-simple.so.0");
        return library.find("pa_simple_new", open) && library.find("pa_simple_write", write) &&
            library.find("pa_simple_free", close);
    }
};

// How long the stream stays open after a tone: longer than any pause of a series.
constexpr auto idleTime = std::chrono::seconds(1);

struct ToneStream {
    // Without them every stream fails to open, as without a sound server.
    SimpleStreamFunctions functions;
    bool loaded = functions.load();
    std::mutex mutex;
    // Never notified: the closer sleeps on it with the mutex released.
    std::condition_variable closerSleep;
    pa_simple* stream = nullptr;
    Clock::time_point lastToneEnd;
};

// Made on first use and never destroyed: a thread may still beep while the process exits.
ToneStream& toneStream()
{
    static auto* state = new ToneStream;
    return *state;
}

void closeWhenIdle()
{
    ToneStream& tones = toneStream();
    std::unique_lock lock(tones.mutex);
    while (tones.stream != nullptr && Clock::now() < tones.lastToneEnd + idleTime)
        tones.closerSleep.wait_until(lock, tones.lastToneEnd + idleTime);
    if (tones.stream != nullptr)
        tones.functions.close(tones.stream);
    tones.stream = nullptr;
}

// Playback starts once the first millisecond of a tone is there, however short the tone; after
// a pause the stream has run dry and starts again the same way.
pa_simple* openStream(const ToneStream& tones)
{
    if (!tones.loaded)
        return nullptr;
    const pa_sample_spec format{PA_SAMPLE_S16LE, sampleRate, 1};
    constexpr std::uint32_t byDefault = static_cast<std::uint32_t>(-1);
    constexpr std::uint32_t bytesPerMs = sampleRate / 1000 * sizeof(std::int16_t);
    const pa_buffer_attr buffer{byDefault, bufferMs * bytesPerMs, bytesPerMs, byDefault, byDefault};
    int error = 0;
    pa_simple* stream = tones.functions.open(nullptr, "Quillmere", PA_STREAM_PLAYBACK, nullptr,
                                             "Beep", &format, nullptr, &buffer, &error);
    if (stream == nullptr)
        return nullptr;
    // The closer is never waited for: one still sleeping when the process exits ends with it.
    try {
        std::thread(closeWhenIdle).detach();
    } catch (const std::system_error&) {
        tones.functions.close(stream);
        return nullptr;
    }
    return stream;
}

} // namespace

std::optional<ToneClock::time_point> playTone(std::uint32_t frequency, std::uint32_t durationMs)
{
    SineTone tone(frequency, durationMs);
    ToneStream& tones = toneStream();
    std::lock_guard lock(tones.mutex);
    if (tones.stream == nullptr)
        tones.stream = openStream(tones);
    if (tones.stream == nullptr)
        return std::nullopt;
    const Clock::time_point start = Clock::now();
    Piece piece;
    int error = 0;
    while (!tone.finished()) {
        const std::size_t bytes = tone.fill(piece) * sizeof(piece[0]);
        if (tones.functions.write(tones.stream, piece.data(), bytes, &error) != 0) {
            tones.functions.close(tones.stream);
            tones.stream = nullptr;
            return std::nullopt;
        }
    }
    // A server slow to take the tone may have kept the writes waiting past its length.
    tones.lastToneEnd = std::max(start + std::chrono::milliseconds(durationMs), Clock::now());
    return start;
}
