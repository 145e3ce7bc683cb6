// The ring's sound, as a sound server of the test's own plays it into a null sink whose
// monitor is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/preferences.h"
#include "support/conversation_support.h"
#include "support/sanitizers.h"
#include "support/sound_server.h"
#include "talk/ring_alert.h"

namespace {

constexpr int SAMPLE_RATE = 48000;
// Loudness is judged over windows shorter than a tone, longer than a period of one.
constexpr int WINDOW_SAMPLES = SAMPLE_RATE / 200;
constexpr int LOUD = 1000;
// A quiet stretch this long inside a sound does not end it.
constexpr int LONGEST_INNER_QUIET_MS = 30;

struct Burst {
    double startMs;
    double durationMs;
    double frequency;
};

std::vector<std::int16_t> samplesOf(const std::filesystem::path& recording)
{
    std::ifstream file(recording, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return samples;
}

// The first loud sample of the window, or none.
std::optional<std::size_t> firstLoudSample(const std::vector<std::int16_t>& samples,
                                           std::size_t first)
{
    for (std::size_t i = first; i < first + WINDOW_SAMPLES && i < samples.size(); ++i) {
        if (std::abs(samples[i]) > LOUD)
            return i;
    }
    return std::nullopt;
}

// The frequency from the rising zero crossings between two sample positions: whole periods
// from the first crossing to the last.
double frequencyBetween(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] >= 0 || samples[i] < 0)
            continue;
        if (crossings++ == 0)
            first = i;
        last = i;
    }
    if (crossings < 2)
        return 0;
    return (crossings - 1) * static_cast<double>(SAMPLE_RATE) / static_cast<double>(last - first);
}

double msAt(std::size_t sample)
{
    return 1000.0 * static_cast<double>(sample) / SAMPLE_RATE;
}

// The stretches of sound in a recording, in order.
std::vector<Burst> burstsIn(const std::vector<std::int16_t>& samples)
{
    std::vector<Burst> bursts;
    const std::size_t longestQuiet = SAMPLE_RATE * LONGEST_INNER_QUIET_MS / 1000;
    std::size_t start = 0;
    std::size_t end = 0;
    bool inBurst = false;
    auto close = [&] {
        bursts.push_back({msAt(start), msAt(end - start), frequencyBetween(samples, start, end)});
        inBurst = false;
    };
    for (std::size_t window = 0; window < samples.size(); window += WINDOW_SAMPLES) {
        const std::optional<std::size_t> loud = firstLoudSample(samples, window);
        if (!loud) {
            if (inBurst && window - end > longestQuiet)
                close();
            continue;
        }
        // A burst starts at its first loud sample, so that starts compare to the sample.
        if (!inBurst) {
            start = *loud;
            inBurst = true;
        }
        end = std::min(window + WINDOW_SAMPLES, samples.size());
    }
    if (inBurst)
        close();
    return bursts;
}

// Rings once and records what plays until the sound is surely over.
std::vector<Burst> recordRing(const SoundServer& server)
{
    SoundRecording recording(server);
    EXPECT_TRUE(recording.started());
    ringAlert("ALPHA");
    runMessagesFor(2500);
    recording.stop();
    return burstsIn(samplesOf(recording.file()));
}

class RingSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!server.failure().empty())
            GTEST_SKIP() << server.failure();
        setUpConversationWindows({"ALPHA"});
    }

    SoundServer server;
};

TEST_F(RingSound, IsSixTonesOf160HzFor100msEach100msApart)
{
    playWaveOnRing = 0;
    std::vector<Burst> bursts = recordRing(server);
    ASSERT_EQ(bursts.size(), 6u);
    for (std::size_t tone = 0; tone < bursts.size(); ++tone) {
        EXPECT_NEAR(bursts[tone].durationMs, 100, 15) << "tone " << tone;
        EXPECT_NEAR(bursts[tone].frequency, 160, 5) << "tone " << tone;
        if (tone == 0)
            continue;
        const Burst& before = bursts[tone - 1];
        double pause = bursts[tone].startMs - before.startMs - before.durationMs;
        EXPECT_GE(pause, 85) << "before tone " << tone;
        EXPECT_LE(pause, 200) << "before tone " << tone;
    }
}

// Beep returns when its tone has played, as on Windows, and takes no longer than the tone:
// the ring's rhythm is the tones' and the pauses' lengths, 200 ms from start to start. A
// stream opened for every tone added about 5 to 10 ms to each; the median of the five
// intervals is measured, so that one late wake-up of the ring's thread on a busy machine
// does not count. Under the address sanitizer every wake-up of a loaded machine comes a few
// milliseconds late (a median of 204.5 ms on two busy cores), more than the tolerance that
// shows a stream opened for every tone, so the rhythm is held to it in the ordinary build.
TEST_F(RingSound, TonesStartTwoTenthsOfASecondApart)
{
    if (UNDER_ADDRESS_SANITIZER)
        GTEST_SKIP() << "the ring's rhythm is measured in the ordinary build: the address "
                        "sanitizer delays the ring thread's wake-ups";
    playWaveOnRing = 0;
    std::vector<Burst> bursts = recordRing(server);
    ASSERT_EQ(bursts.size(), 6u);
    std::vector<double> intervalsMs;
    std::string shown;
    for (std::size_t tone = 1; tone < bursts.size(); ++tone) {
        intervalsMs.push_back(bursts[tone].startMs - bursts[tone - 1].startMs);
        shown += std::to_string(intervalsMs.back()) + " ";
    }
    std::vector<double> sorted = intervalsMs;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NEAR(sorted[sorted.size() / 2], 200, 3) << "intervals in ms: " << shown;
}

// The system's exclamation sound, played once, and no tone of the beep thread.
TEST_F(RingSound, WithPlayWaveOnRingIsTheSystemSoundOnceAndNoTone)
{
    playWaveOnRing = 1;
    std::vector<Burst> bursts = recordRing(server);
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_GT(std::abs(bursts[0].frequency - 160), 20);
}

} // namespace
