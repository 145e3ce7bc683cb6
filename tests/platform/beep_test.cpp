#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "support/child_process.h"
#include "support/loaded_libraries.h"
#include "support/sound_server.h"
#include "support/waiting.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(void (*action)())
{
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Tone {
    DWORD frequency;
    DWORD durationMs;
};

// The second is the ring's beep.
TEST(Beep, PlaysTheToneToItsEndAndReturnsThen)
{
    SoundServer server;
    if (!server.failure().empty())
        GTEST_SKIP() << server.failure();
    for (const Tone tone : {Tone{440, 300}, Tone{160, 100}}) {
        SCOPED_TRACE(tone.frequency);
        const double expectedSeconds = tone.durationMs / 1000.0;
        SoundRecording recording(server);
        ASSERT_TRUE(recording.started()) << "the recorder did not start";
        const auto start = Clock::now();
        EXPECT_TRUE(Beep(tone.frequency, tone.durationMs));
        const double callSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        recording.stop();
        const SoundMeasure measured = recording.measure();
        EXPECT_NEAR(measured.seconds, expectedSeconds, 0.03);
        EXPECT_NEAR(measured.roughFrequency, tone.frequency, tone.frequency / 4.0);
        EXPECT_GE(callSeconds, expectedSeconds - 0.02) << "returned before the tone ended";
        EXPECT_LT(callSeconds, expectedSeconds + 1.0);
    }
}

bool serverHasOurStream()
{
    return commandOutput("pactl list sink-inputs").find("media.name = \"Beep\"") !=
        std::string::npos;
}

// The stream that the beeps share is closed a while after the last tone, so that the sound
// device may sleep between rings.
TEST(Beep, StreamClosesOnceIdle)
{
    SoundServer server;
    if (!server.failure().empty())
        GTEST_SKIP() << server.failure();
    SoundRecording recording(server);
    ASSERT_TRUE(recording.started()) << "the sink did not start";
    EXPECT_TRUE(Beep(440, 50));
    EXPECT_TRUE(serverHasOurStream()) << "the stream stays open for the next tone";
    EXPECT_TRUE(waitFor([] { return !serverHasOurStream(); })) << "the stream is still open";
    EXPECT_TRUE(Beep(440, 50)) << "a beep after the close opens the stream again";
    EXPECT_TRUE(serverHasOurStream());
}

TEST(Beep, WithoutASoundServerWaitsOutTheDuration)
{
    setenv("PULSE_SERVER", "unix:/nonexistent/quillmere-no-server", 1);
    const double seconds = secondsOf([] { EXPECT_TRUE(Beep(160, 300)); });
    EXPECT_GE(seconds, 0.3);
    EXPECT_LT(seconds, 1.0);
}

// Most runs never beep: the sound server's library is not loaded before the first tone.
TEST(Beep, LoadsTheSoundServerLibraryWithTheFirstTone)
{
    constexpr char library[] = "libpulse-simple.so.0";
    EXPECT_FALSE(libraryLoaded(library));
    EXPECT_FALSE(Beep(20, 100)) << "a refused frequency plays nothing";
    EXPECT_FALSE(libraryLoaded(library));
    EXPECT_TRUE(Beep(440, 10));
    EXPECT_TRUE(libraryLoaded(library));
}

TEST(Beep, FrequencyOutsideTheAudibleRangeFailsAtOnce)
{
    setenv("PULSE_SERVER", "unix:/nonexistent/quillmere-no-server", 1);
    const double seconds = secondsOf([] {
        EXPECT_FALSE(Beep(36, 300));
        EXPECT_FALSE(Beep(32768, 300));
    });
    EXPECT_LT(seconds, 0.3);
}

} // namespace
