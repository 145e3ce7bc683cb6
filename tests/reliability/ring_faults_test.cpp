// Rings under faults: no sound server to play them, and the user's Exit while the threads
// of a ring still beep and flash.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "net/datagram.h"
#include "res/resource_ids.h"
#include "support/child_process.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/program_in_process.h"
#include "support/table_rows.h"
#include "support/test_peer.h"

namespace {

using namespace std::chrono_literals;
using inprocess::onGui;

const std::string PROGRAM_ADDRESS = ProgramAndPeer::programAddress();
constexpr const char* PEER_NAME = ProgramAndPeer::PEER_NAME;

int threadsOfThisProcess()
{
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                          std::filesystem::directory_iterator()));
}

void deliverRing(const TestPeer& peer)
{
    deliverToProgram(peer, PROGRAM_ADDRESS, datagram(DG_PRESENCE, PEER_NAME));
    deliverToProgram(peer, PROGRAM_ADDRESS, datagram(DG_RING, PEER_NAME));
}

struct SoundChoice {
    std::string label;
    std::int32_t playWaveOnRing;
    int threads; // that the ring starts
};

void PrintTo(const SoundChoice& row, std::ostream* out)
{
    *out << row.label;
}

class RingWithoutSoundServer : public testing::TestWithParam<SoundChoice> { };

// The ring still flashes and shows the hosts window, the main loop goes on meanwhile, and
// the ring's threads end by themselves, the beeps only waiting out their time.
TEST_P(RingWithoutSoundServer, FlashesAndItsThreadsEnd)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    setenv("PULSE_SERVER", "unix:/nonexistent/quillmere-no-sound-server", 1);
    int exitCode = inprocess::runStarted([&] {
        onGui([] {
            playWaveOnRing = GetParam().playWaveOnRing;
            hideHostsWindow = 1;
            applyHideSetting();
        });
        const int threadsBefore = threadsOfThisProcess();
        deliverRing(*hosts.peer);
        EXPECT_TRUE(onGui([] { return IsWindowVisible(hostsWindow) != 0; }));
        EXPECT_EQ(threadsOfThisProcess(), threadsBefore + GetParam().threads);
        EXPECT_TRUE(inprocess::waitUntil(
            [] { return SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0) != LB_ERR; }, 1s))
            << "the ringer's entry flashes";
        const std::uint32_t ticksBefore = onGui([] { return tickCount; });
        inprocess::tick();
        EXPECT_EQ(onGui([] { return tickCount; }), ticksBefore + 1) << "the main loop goes on";
        EXPECT_TRUE(
            inprocess::waitUntil([&] { return threadsOfThisProcess() <= threadsBefore; }, 5s))
            << "the ring's threads still run";
        EXPECT_EQ(onGui([] { return SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0); }), LB_ERR);
    });
    EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Sounds, RingWithoutSoundServer,
                         testing::Values(SoundChoice{"BeepSeries", 0, 2},
                                         SoundChoice{"SystemSound", 1, 1}),
                         rowLabel<SoundChoice>);

// One run of the whole program in a child process: start-up, a ring from the peer, and the
// user's Exit while the ring's threads run, after a wait that differs from run to run; then
// the process's end with those threads still there. Gives the exit status for the parent.
[[noreturn]] void ringThenExit(const TestPeer& peer, int run)
{
    alarm(30);
    int exitCode = inprocess::runStarted([&] {
        const int threadsBefore = threadsOfThisProcess();
        deliverRing(peer);
        EXPECT_GT(threadsOfThisProcess(), threadsBefore) << "the ring's threads run";
        std::this_thread::sleep_for(std::chrono::milliseconds(run % 10 * 30));
    });
    std::exit(testing::Test::HasFailure() ? 1 : exitCode);
}

struct ExitBatch {
    std::string label;
    int firstRun;
};

void PrintTo(const ExitBatch& row, std::ostream* out)
{
    *out << row.label;
}

class ExitWhileRinging : public testing::TestWithParam<ExitBatch> { };

constexpr int RUNS_PER_BATCH = 25;

// A hundred runs in all, in four batches that may run side by side.
TEST_P(ExitWhileRinging, NeitherCrashesNorHangs)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    setenv("PULSE_SERVER", "unix:/nonexistent/quillmere-no-sound-server", 1);
    for (int run = GetParam().firstRun; run < GetParam().firstRun + RUNS_PER_BATCH; ++run) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            ringThenExit(*hosts.peer, run);
        const int status = exitStatusWithin(child, 40s);
        ASSERT_NE(status, -1) << "run " << run << " hangs";
        ASSERT_LT(status, 128) << "run " << run << " ended by signal " << status - 128;
        ASSERT_EQ(status, 0) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ExitWhileRinging,
                         testing::Values(ExitBatch{"First", 0}, ExitBatch{"Second", 25},
                                         ExitBatch{"Third", 50}, ExitBatch{"Fourth", 75}),
                         rowLabel<ExitBatch>);

} // namespace
