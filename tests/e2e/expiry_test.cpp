#include "e2e/simulated_lan.h"

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A host goes at the third tick after its last presence datagram: more than two tick periods
// after it and at most three (6 to 9 seconds).
constexpr auto LONGEST_STAY = std::chrono::milliseconds(9000);
// What the poll may add to that: one look at both windows.
constexpr auto OBSERVATION_SLACK = std::chrono::milliseconds(300);
constexpr auto SHORTEST_STAY = std::chrono::milliseconds(5500);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(25);

Clock::time_point lastPresenceOf(const BridgeCapture& capture, const std::string& name)
{
    Clock::time_point last{};
    for (const CapturedDatagram& datagram : capture.datagrams())
        if (datagram.type() == PRESENCE && datagram.sender() == name)
            last = datagram.when;
    return last;
}

}

// A machine that is switched off leaves the other machines' lists by itself, within nine
// seconds of its last presence datagram, and their windows shrink by one line.
TEST_F(EndToEnd, SilentHostExpires)
{
    startLan({{"CHARLIE"}, {"ALPHA"}, {"BRAVO"}});
    awaitEveryList(3);
    ProgramInstance& charlie = machine("CHARLIE");
    std::vector<ProgramInstance*> others = {&machine("ALPHA"), &machine("BRAVO")};

    awaitDatagram(1, PRESENCE, "CHARLIE", "", bridge(1).count());
    charlie.kill();
    Clock::time_point lastPresence = lastPresenceOf(bridge(1), "CHARLIE");
    keepScreenshot("charlie-switched-off");

    int shrunk = 2 * lineHeight() + 6;
    std::vector<Clock::time_point> shrinking(others.size());
    std::size_t seen = 0;
    while (seen < others.size() && Clock::now() - lastPresence < LONGEST_STAY + 3 * OBSERVATION_SLACK) {
        for (std::size_t index = 0; index < others.size(); ++index)
            if (shrinking[index] == Clock::time_point{} && hostsWindow(*others[index]).rect.height == shrunk) {
                shrinking[index] = Clock::now();
                ++seen;
            }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    for (std::size_t index = 0; index < others.size(); ++index) {
        ASSERT_NE(shrinking[index], Clock::time_point{}) << others[index]->name() << " still lists CHARLIE";
        auto stayed = std::chrono::duration_cast<std::chrono::milliseconds>(shrinking[index] - lastPresence);
        EXPECT_LE(stayed, LONGEST_STAY + OBSERVATION_SLACK) << others[index]->name();
        EXPECT_GE(stayed, SHORTEST_STAY) << others[index]->name() << " dropped CHARLIE too early";
        awaitListedLines(*others[index], 2);
    }
    keepScreenshot("charlie-gone");
    EXPECT_EQ(lastPresenceOf(bridge(1), "CHARLIE"), lastPresence) << "CHARLIE went on broadcasting";
}
