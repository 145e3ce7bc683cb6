// One scripted session, run on three Linux copies and then on three Windows copies under Wine,
// must put the same datagrams on the bridge byte for byte, in the same order, apart from what
// the host report says of the machine: since when the program runs and which system it runs.
// The two builds then read the same interfaces the same way where the wire shows it. Each copy
// announces itself as often on both: once a tick.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <tuple>

#include "res/resource_ids.h"
#include "support/mixed_lan.h"

namespace {

const std::vector<std::string> NAMES = {"ALPHA", "BRAVO", "CHARLIE"};

// What the session does on one machine, as the build's own copies are driven.
struct SessionSteps {
    std::function<void()> awaitLists;
    std::function<void(const std::string& machine, int line, HostMenuItem item)> chooseHostItem;
    std::function<void(const std::string& machine, const std::string& peer,
                       const std::string& text)>
        sendChat;
    std::function<void(const std::string& machine, const std::string& peer)> closeChat;
};

// A datagram as the comparison sees it: source, destination and the bytes themselves, with
// the report's two values left out.
using WireRecord = std::tuple<std::string, std::string, std::string>;

// The bytes for a reader: printable ASCII as it is, every other byte as two hexadecimal digits,
// so that no two datagrams read alike.
std::string printable(const std::string& bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += char(c);
            continue;
        }
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\x%02x", c);
        text += escape;
    }
    return text;
}

std::string comparable(const CapturedDatagram& datagram)
{
    if (datagram.type() != INFO_REPLY)
        return datagram.bytes;
    static const std::regex report("On since\t[^\t\n]+ [^\t\n]+\nOperating system\t[^\n]+\n");
    const std::string payload = datagram.payload();
    if (!std::regex_match(payload, report))
        return datagram.bytes;
    return datagram.bytes.substr(0, datagram.bytes.size() - payload.size()) + "<report>";
}

using Clock = std::chrono::steady_clock;

struct Wire {
    std::vector<WireRecord> exchanges;                     // everything but presence, in order
    std::map<std::string, std::set<std::string>> presence; // each sender's distinct presences
    std::map<std::string, std::vector<Clock::time_point>> announced; // when each one was sent
};

Wire wireOf(const std::vector<CapturedDatagram>& datagrams)
{
    Wire wire;
    for (const CapturedDatagram& datagram : datagrams) {
        if (datagram.type() == PRESENCE) {
            const std::string sender = datagram.source + " to " + datagram.destination;
            wire.presence[sender].insert(datagram.bytes);
            wire.announced[sender].push_back(datagram.when);
            continue;
        }
        wire.exchanges.emplace_back(datagram.source, datagram.destination, comparable(datagram));
    }
    return wire;
}

// How often each sender announced itself, in halves of one announcement per tick (2 is once a
// tick, 4 twice a tick), over the time from its first announcement to its last. The two
// sessions last differently long, so their counts differ; their rates do not.
std::map<std::string, long> announcementRates(const Wire& wire)
{
    const std::chrono::duration<double> tick = std::chrono::milliseconds(TICK_PERIOD_MS);
    std::map<std::string, long> rates;
    for (const auto& [sender, times] : wire.announced) {
        const std::chrono::duration<double> span = times.back() - times.front();
        rates[sender] = times.size() < 2 ? 0 : std::lround(2 * (times.size() - 1) * tick / span);
    }
    return rates;
}

std::string describe(const std::vector<WireRecord>& records)
{
    std::string text;
    for (const auto& [source, destination, bytes] : records)
        text += "\n  " + source + " -> " + destination + ": " + printable(bytes);
    return text;
}

std::string describe(const std::map<std::string, std::set<std::string>>& presence)
{
    std::string text;
    for (const auto& [sender, kinds] : presence)
        for (const std::string& bytes : kinds)
            text += "\n  " + sender + ": " + printable(bytes);
    return text;
}

} // namespace

class DifferentialLan : public MixedLan {
protected:
    void runSession(const SessionSteps& steps)
    {
        steps.awaitLists();
        steps.chooseHostItem("ALPHA", 1, CHAT_ITEM);
        steps.sendChat("ALPHA", "BRAVO", "hello bravo");
        awaitDatagram(1, CHAT, "ALPHA", TestNetwork::address(2));
        steps.sendChat("BRAVO", "ALPHA", "hi alpha");
        awaitDatagram(1, CHAT, "BRAVO", TestNetwork::address(1));
        // Chat windows may open over the hosts window (Windows places a dialog by its owner).
        steps.closeChat("ALPHA", "BRAVO");
        steps.closeChat("BRAVO", "ALPHA");
        steps.chooseHostItem("CHARLIE", 0, RING_ITEM);
        awaitDatagram(1, RING, "CHARLIE", TestNetwork::address(1));
        steps.chooseHostItem("ALPHA", 2, INFO_ITEM);
        awaitDatagram(1, INFO_REPLY, "CHARLIE", TestNetwork::address(1));
    }

    // The bridge's record of the session, and the LAN taken down.
    std::vector<CapturedDatagram> endLan()
    {
        std::vector<CapturedDatagram> datagrams = bridge1->datagrams();
        machines.clear();
        wineMachines.clear();
        bridge1.reset();
        bridge2.reset();
        network.reset();
        return datagrams;
    }

    SessionSteps linuxSteps()
    {
        return {[this] {
                    for (const ProgramInstance& each : machines)
                        awaitListedLines(each, int(NAMES.size()));
                },
                [this](const std::string& name, int line, HostMenuItem item) {
                    DesktopWindow menu = selectLine(machine(name), line);
                    chooseHostMenuItem(machine(name), menu, item);
                },
                [this](const std::string& name, const std::string& peer, const std::string& text) {
                    sendChatLine(awaitWindow(machine(name), "chat window",
                                             shownTitled("Chat Window (" + peer + ")")),
                                 text);
                },
                [this](const std::string& name, const std::string& peer) {
                    const std::string title = "Chat Window (" + peer + ")";
                    DesktopWindow chat =
                        awaitWindow(machine(name), "chat window", shownTitled(title));
                    // The input line runs along the window's bottom edge.
                    desktop->click(chat.rect.centerX(), chat.rect.y + chat.rect.height - 4);
                    desktop->pressKeys({"Escape"});
                    awaitNoWindow(machine(name), "chat window", titled(title));
                }};
    }

    SessionSteps wineSteps()
    {
        return {[this] {
                    for (const WineMachine& each : wineMachines)
                        awaitProbe(each, {"lines", "Net Hosts"}, NAMES);
                },
                [this](const std::string& name, int line, HostMenuItem item) {
                    chooseWineHostMenuItem(wineMachine(name), line, item);
                },
                [this](const std::string& name, const std::string& peer, const std::string& text) {
                    sendWineChatLine(wineMachine(name), peer, text);
                },
                [this](const std::string& name, const std::string& peer) {
                    closeWineChat(wineMachine(name), peer);
                }};
    }
};

TEST_F(DifferentialLan, TheSameSessionPutsTheSameDatagramsOnTheBridge)
{
    std::vector<MixedMachinePlan> linuxPlans;
    std::vector<MixedMachinePlan> winePlans;
    for (const std::string& name : NAMES) {
        linuxPlans.push_back({name});
        winePlans.push_back({name, true});
    }

    startMixedLan(linuxPlans);
    runSession(linuxSteps());
    keepScreenshot("linux-session");
    const Wire linuxWire = wireOf(endLan());

    startMixedLan(winePlans);
    runSession(wineSteps());
    keepScreenshot("wine-session");
    const Wire wineWire = wireOf(endLan());

    EXPECT_EQ(linuxWire.exchanges, wineWire.exchanges)
        << "Linux:" << describe(linuxWire.exchanges) << "\nWine:" << describe(wineWire.exchanges);
    EXPECT_EQ(linuxWire.presence, wineWire.presence)
        << "Linux:" << describe(linuxWire.presence) << "\nWine:" << describe(wineWire.presence);
    EXPECT_EQ(linuxWire.presence.size(), NAMES.size()) << "every copy announces itself";
    const std::map<std::string, long> linuxRates = announcementRates(linuxWire);
    EXPECT_EQ(linuxRates, announcementRates(wineWire));
    for (const auto& [sender, rate] : linuxRates)
        EXPECT_EQ(rate, 2) << sender << " announces once a tick";
    // Two chat lines, the ring, the request for the report and the report.
    EXPECT_EQ(linuxWire.exchanges.size(), 5u) << describe(linuxWire.exchanges);
}
