#include "support/simulated_lan.h"

#include <algorithm>
#include <chrono>

#include "support/waiting.h"

namespace {

using Clock = std::chrono::steady_clock;

// A host goes at the third tick after its last presence datagram: more than two tick periods
// after it and at most three (6 to 9 seconds).
constexpr auto LONGEST_STAY = std::chrono::milliseconds(9000);
constexpr auto SHORTEST_STAY = std::chrono::milliseconds(5500);
constexpr auto GIVE_UP_AFTER = std::chrono::milliseconds(13000);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(25);

Clock::time_point lastPresenceOf(const BridgeCapture& capture, const std::string& name)
{
    Clock::time_point last{};
    for (const CapturedDatagram& datagram : capture.datagrams())
        if (datagram.type() == PRESENCE && datagram.sender() == name)
            last = datagram.when;
    return last;
}

// When a window shrank, as far as looking at it tells: after the last look that found it
// still tall, and before the end of the first look that found it shrunk.
struct ShrinkTime {
    Clock::time_point stillTall{};
    Clock::time_point shrunk{};
};

} // namespace

// A machine that is switched off leaves the other machines' lists by itself, within nine
// seconds of its last presence datagram, and their windows shrink by one line.
TEST_F(EndToEnd, SilentHostExpires)
{
    startLan(THREE_MACHINES);
    awaitEveryList(3);
    ProgramInstance& charlie = machine("CHARLIE");
    std::vector<ProgramInstance*> others = {&machine("ALPHA"), &machine("BRAVO")};

    awaitDatagram(1, PRESENCE, "CHARLIE", "", bridge(1).count());
    charlie.kill();
    Clock::time_point lastPresence = lastPresenceOf(bridge(1), "CHARLIE");
    keepScreenshot("charlie-switched-off");

    int shrunkHeight = 2 * lineHeight() + 6;
    std::vector<ShrinkTime> times(others.size());
    auto allShrunk = [&] {
        return std::all_of(times.begin(), times.end(), [](const ShrinkTime& time) {
            return time.shrunk != Clock::time_point{};
        });
    };
    auto lookAtEach = [&] {
        for (std::size_t index = 0; index < others.size(); ++index) {
            if (times[index].shrunk != Clock::time_point{})
                continue;
            Clock::time_point looking = Clock::now();
            if (hostsWindow(*others[index]).rect.height == shrunkHeight)
                times[index].shrunk = Clock::now();
            else
                times[index].stillTall = looking;
        }
        return allShrunk();
    };
    const auto giveUpIn = std::chrono::duration_cast<std::chrono::milliseconds>(
        lastPresence + GIVE_UP_AFTER - Clock::now());
    waitFor(lookAtEach, giveUpIn, POLL_INTERVAL);
    for (std::size_t index = 0; index < others.size(); ++index) {
        const std::string& name = others[index]->name();
        ASSERT_NE(times[index].shrunk, Clock::time_point{}) << name << " still lists CHARLIE";
        EXPECT_LE(times[index].stillTall - lastPresence, LONGEST_STAY)
            << name << " kept CHARLIE too long";
        EXPECT_GE(times[index].shrunk - lastPresence, SHORTEST_STAY)
            << name << " dropped CHARLIE too early";
        awaitListedLines(*others[index], 2);
    }
    keepScreenshot("charlie-gone");
    EXPECT_EQ(lastPresenceOf(bridge(1), "CHARLIE"), lastPresence) << "CHARLIE went on broadcasting";
}
