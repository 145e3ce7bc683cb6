#include <chrono>

#include <gtest/gtest.h>

#include "platform/kernel.h"
#include "platform/qt/qt_application.h"
#include "platform/user_interface.h"
#include "support/loaded_libraries.h"
#include "support/sound_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsToBeep(UINT type)
{
    const auto start = Clock::now();
    EXPECT_TRUE(MessageBeep(type));
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The freedesktop theme's "dialog-warning" is a quiet chime of half a second whose sound
// above the silence threshold lasts about 0.17 s.
TEST(MessageBeep, ExclamationPlaysTheThemesWarningWithoutWaitingForIt)
{
    SoundServer server;
    if (!server.failure().empty())
        GTEST_SKIP() << server.failure();
    SoundRecording recording(server);
    ASSERT_TRUE(recording.started()) << "the recorder did not start";
    EXPECT_LT(secondsToBeep(MB_ICONEXCLAMATION), 0.25);
    Sleep(1500);
    recording.stop();
    const double seconds = recording.measure().seconds;
    EXPECT_GT(seconds, 0.1);
    EXPECT_LT(seconds, 0.6);
}

TEST(MessageBeep, OtherSoundsRingTheBellOnly)
{
    SoundServer server;
    if (!server.failure().empty())
        GTEST_SKIP() << server.failure();
    qtApplication();
    SoundRecording recording(server);
    ASSERT_TRUE(recording.started()) << "the recorder did not start";
    EXPECT_LT(secondsToBeep(MB_OK), 0.25);
    Sleep(500);
    recording.stop();
    EXPECT_EQ(recording.measure().seconds, 0.0);
}

TEST(MessageBeep, WithoutASoundServerFallsBackToTheBellAtOnce)
{
    setenv("PULSE_SERVER", "unix:/nonexistent/quillmere-no-server", 1);
    qtApplication();
    EXPECT_LT(secondsToBeep(MB_ICONEXCLAMATION), 0.25);
}

// Most runs play no theme sound: the sound theme's library is not loaded before the first.
TEST(MessageBeep, LoadsTheSoundThemeLibraryWithTheFirstThemeSound)
{
    constexpr char library[] = "libcanberra.so.0";
    qtApplication();
    EXPECT_FALSE(libraryLoaded(library));
    secondsToBeep(MB_OK);
    EXPECT_FALSE(libraryLoaded(library)) << "the bell needs no sound theme";
    secondsToBeep(MB_ICONEXCLAMATION);
    EXPECT_TRUE(libraryLoaded(library));
}

} // namespace
