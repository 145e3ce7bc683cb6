// The hosts list in the running program: its lines, the window's size and position, and the
// expiry of hosts that fell silent.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QListWidget>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "net/datagram.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/hosts_list_clicks.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/test_peer.h"
#include "support/waiting.h"

namespace {

using inprocess::onGui;

constexpr std::uint32_t ANY_ADDRESS = 0x0100000a;

void runWithoutNetwork(const std::function<void()>& driver)
{
    EXPECT_EQ(inprocess::runWithoutNetwork(driver), 0);
}

std::vector<std::string> listLines()
{
    return onGui([] {
        std::vector<std::string> lines;
        LRESULT count = SendMessageA(hostsListBox, LB_GETCOUNT, 0, 0);
        for (LRESULT line = 0; line < count; ++line) {
            HostName text = "";
            SendMessageA(hostsListBox, LB_GETTEXT, static_cast<WPARAM>(line),
                         reinterpret_cast<LPARAM>(text));
            lines.emplace_back(text);
        }
        return lines;
    });
}

// A host heard at the given tick, as the presence case adds it.
void hear(const std::string& name, std::uint32_t tick)
{
    onGui([&] {
        hostTable.addOrUpdate(name.c_str(), ANY_ADDRESS, tick);
        refillHostsList();
    });
}

LRESULT selection()
{
    return onGui([] { return SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0); });
}

void select(int line)
{
    onGui([&] { SendMessageA(hostsListBox, LB_SETCURSEL, static_cast<WPARAM>(line), 0); });
}

RECT rectOf(HWND window)
{
    return onGui([&] {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    });
}

LONG heightOf(const RECT& rect)
{
    return rect.bottom - rect.top;
}

LONG widthOf(const RECT& rect)
{
    return rect.right - rect.left;
}

std::string hostNumber(int number)
{
    char name[HOST_NAME_SIZE];
    std::snprintf(name, sizeof(name), "host-%02d", number);
    return name;
}

class Sizing : public testing::TestWithParam<int> { };

TEST_P(Sizing, ListAndWindowFitTheHosts)
{
    ConfigHome home;
    int hostCount = GetParam();
    runWithoutNetwork([&] {
        RECT windowBefore = rectOf(hostsWindow);
        RECT listBefore = rectOf(hostsListBox);
        for (int number = 0; number < hostCount; ++number)
            hear(hostNumber(number), 0);
        onGui([] { fitHostsWindow(); });
        int lineHeight = onGui(
            [] { return static_cast<int>(SendMessageA(hostsListBox, LB_GETITEMHEIGHT, 0, 0)); });
        int captionHeight = onGui([] { return GetSystemMetrics(SM_CYSMCAPTION); });
        ASSERT_GT(lineHeight, 0);
        ASSERT_GT(captionHeight, 0);

        RECT window = rectOf(hostsWindow);
        RECT list = rectOf(hostsListBox);
        EXPECT_EQ(heightOf(list), hostCount * lineHeight + 6);
        EXPECT_EQ(heightOf(window), hostCount * lineHeight + captionHeight + 12);
        EXPECT_EQ(widthOf(window), widthOf(windowBefore));
        EXPECT_EQ(widthOf(list), widthOf(listBefore));
        EXPECT_EQ(window.left, windowBefore.left);
        EXPECT_EQ(window.top, windowBefore.top);
    });
}

INSTANTIATE_TEST_SUITE_P(Hosts, Sizing, testing::Values(0, 3, 64));

TEST(HostsList, StartsAtTheSavedPositionWithOnlyItsCaption)
{
    ConfigHome home;
    home.write(PREFERENCES_FILE, "[Host Window]\nX=140\nY=-25\n");
    runWithoutNetwork([] {
        RECT window = rectOf(hostsWindow);
        int captionHeight = onGui([] { return GetSystemMetrics(SM_CYSMCAPTION); });
        EXPECT_EQ(window.left, 140);
        EXPECT_EQ(window.top, -25);
        EXPECT_EQ(heightOf(window), captionHeight + 12);
        EXPECT_EQ(heightOf(rectOf(hostsListBox)), 6);
    });
}

TEST(HostsList, LinesAreSortedWhateverTheArrivalOrder)
{
    ConfigHome home;
    runWithoutNetwork([] {
        for (const char* name : {"delta", "Alpha", "charlie", "Bravo"})
            hear(name, 0);
        EXPECT_EQ(listLines(), (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
    });
}

// The sweep of the tick that sees L + 2 removes a host stamped L; a wrapping count changes
// nothing about that.
class Expiry : public testing::TestWithParam<std::uint32_t> { };

TEST_P(Expiry, HostGoesAtTheTickThatSeesTwoMore)
{
    ConfigHome home;
    std::uint32_t stamp = GetParam();
    runWithoutNetwork([&] {
        onGui([&] { tickCount = stamp; });
        hear("silent", stamp);
        inprocess::tick();
        EXPECT_EQ(listLines(), std::vector<std::string>{"silent"}) << "sweep that sees L";
        inprocess::tick();
        EXPECT_EQ(listLines(), std::vector<std::string>{"silent"}) << "sweep that sees L + 1";
        inprocess::tick();
        EXPECT_TRUE(listLines().empty()) << "sweep that sees L + 2";
        EXPECT_EQ(onGui([] { return hostTable.count(); }), 0);
        EXPECT_EQ(onGui([] { return tickCount; }), stamp + 3);
    });
}

INSTANTIATE_TEST_SUITE_P(Stamps, Expiry, testing::Values(0u, 41u, 0xfffffffeu, 0xffffffffu));

// How often the list was emptied for a refill while the action ran.
int refillsDuring(const std::function<void()>& action)
{
    auto* list = onGui([] { return widgetAs<QListWidget>(hostsListBox); });
    int resets = 0;
    QMetaObject::Connection counting = onGui([&] {
        return QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    });
    action();
    onGui([&] { QObject::disconnect(counting); });
    return resets;
}

TEST(HostsList, AdjacentSilentHostsGoInOneSweep)
{
    ConfigHome home;
    runWithoutNetwork([] {
        onGui([] { tickCount = 10; });
        hear("a-fresh", 10);
        hear("b-silent", 8);
        hear("c-silent", 3);
        hear("d-fresh", 9);
        hear("e-silent", 0);
        hear("f-silent", 8);
        EXPECT_EQ(refillsDuring(inprocess::tick), 1);
        EXPECT_EQ(listLines(), (std::vector<std::string>{"a-fresh", "d-fresh"}));
        EXPECT_EQ(onGui([] { return hostTable.count(); }), 2);
        RECT window = rectOf(hostsWindow);
        int lineHeight = onGui(
            [] { return static_cast<int>(SendMessageA(hostsListBox, LB_GETITEMHEIGHT, 0, 0)); });
        int captionHeight = onGui([] { return GetSystemMetrics(SM_CYSMCAPTION); });
        EXPECT_EQ(heightOf(window), 2 * lineHeight + captionHeight + 12);
    });
}

TEST(HostsList, SweepThatRemovesNothingKeepsTheSelection)
{
    ConfigHome home;
    runWithoutNetwork([] {
        onGui([] { tickCount = 20; });
        hear("first", 20);
        hear("second", 19);
        select(1);
        EXPECT_EQ(refillsDuring(inprocess::tick), 0);
        EXPECT_EQ(selection(), 1);
        inprocess::tick();
        EXPECT_EQ(selection(), LB_ERR) << "the sweep removed one and refilled the list";
        EXPECT_EQ(listLines(), std::vector<std::string>{"first"});
    });
}

TEST(HostsList, PositionIsRecordedAtTheNextTickAfterAMove)
{
    ConfigHome home;
    runWithoutNetwork([&] {
        RECT window = rectOf(hostsWindow);
        onGui([&] { MoveWindow(hostsWindow, 250, 120, widthOf(window), heightOf(window), TRUE); });
        EXPECT_EQ(onGui([] { return hostWindowX; }), 0);
        inprocess::command(IDM_SAVE_PREFS);
        EXPECT_NE(home.read(PREFERENCES_FILE).find("X=0"), std::string::npos);
        inprocess::tick();
        EXPECT_EQ(onGui([] { return hostWindowX; }), 250);
        EXPECT_EQ(onGui([] { return hostWindowY; }), 120);
        inprocess::command(IDM_SAVE_PREFS);
        EXPECT_NE(home.read(PREFERENCES_FILE).find("X=250"), std::string::npos);
        EXPECT_NE(home.read(PREFERENCES_FILE).find("Y=120"), std::string::npos);
    });
}

// The name comes back to the caller, who keeps it where it wants: the host menu's selected
// host is not written on the way.
TEST(HostsList, SelectedNameIsTheSelectedLineOrStaysAsItWas)
{
    ConfigHome home;
    runWithoutNetwork([] {
        hear("alpha", 0);
        hear("beta", 0);
        onGui([] { std::snprintf(selectedHost, sizeof(selectedHost), "%s", "menu's"); });
        const auto selectedName = [] {
            return onGui([] {
                HostName name = "earlier";
                const bool found = getSelectedHostName(name);
                return std::make_pair(found, std::string(name));
            });
        };
        EXPECT_EQ(selectedName(), std::make_pair(false, std::string("earlier")));
        select(1);
        EXPECT_EQ(selectedName(), std::make_pair(true, std::string("beta")));
        EXPECT_EQ(onGui([] { return std::string(selectedHost); }), "menu's");
    });
}

TEST(HostsList, NewHostWhileSixtyFourAreListedChangesNothingShown)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    int exitCode = inprocess::runStarted([&] {
        for (int number = 0; number < MAX_HOSTS; ++number)
            hear(hostNumber(number), 0);
        std::vector<std::string> before = listLines();
        ASSERT_EQ(before.size(), static_cast<std::size_t>(MAX_HOSTS));
        select(5);
        EXPECT_EQ(refillsDuring([&] {
                      deliverToProgram(*hosts.peer, ProgramAndPeer::programAddress(),
                                       datagram(DG_PRESENCE, "one-too-many"));
                  }),
                  0);
        EXPECT_EQ(listLines(), before);
        EXPECT_EQ(selection(), 5) << "the selection stays";
        EXPECT_FALSE(onGui([] { return hostTable.contains("one-too-many"); }));
    });
    EXPECT_EQ(exitCode, 0);
}

// One machine that announces 64 names, over and over, takes four lines: a host that starts
// later still finds room, and the names that got in keep being refreshed.
TEST(HostsList, OneAddressFillsAtMostFourLinesAndAHostStartingLaterIsListed)
{
    constexpr int FLOOD_NAMES = 64;
    constexpr std::uint32_t LATER_TICK = 5;
    ProgramAndPeer hosts("1", 1, 1);
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    auto announceFlood = [&] {
        for (int number = 0; number < FLOOD_NAMES - 1; ++number)
            hosts.peer->sendTo(ProgramAndPeer::programAddress(),
                               datagram(DG_PRESENCE, hostNumber(number)));
        deliverToProgram(*hosts.peer, ProgramAndPeer::programAddress(),
                         datagram(DG_PRESENCE, hostNumber(FLOOD_NAMES - 1)));
    };
    int exitCode = inprocess::runStarted([&] {
        announceFlood();
        const std::vector<std::string> flooded = {hostNumber(0), hostNumber(1), hostNumber(2),
                                                  hostNumber(3)};
        EXPECT_EQ(listLines(), flooded);

        onGui([] { tickCount = LATER_TICK; });
        announceFlood();
        deliverToProgram(*hosts.crowd[0], ProgramAndPeer::programAddress(),
                         datagram(DG_PRESENCE, "later"));
        std::vector<std::string> withLater = flooded;
        withLater.push_back("later");
        EXPECT_EQ(listLines(), withLater);
        // Heard at tick 0 and not since, they would go at this sweep.
        onGui([] {
            tickCount = LATER_TICK + 1;
            expireSilentHosts();
        });
        EXPECT_EQ(listLines(), withLater) << "the names that got in are refreshed";
    });
    EXPECT_EQ(exitCode, 0);
}

// A LAN of more hosts than the table holds, every one of them announcing itself over and over,
// while ticks go on: no listed host comes or goes, so a line the user selected stays selected and
// the list is never emptied for a refill.
TEST(HostsList, SelectionAndLinesStayOnALanLargerThanTheTable)
{
    constexpr int LAN_HOSTS = 80;
    constexpr auto WATCHED = std::chrono::seconds(10);
    constexpr auto TICK_PERIOD = std::chrono::seconds(3);
    constexpr int SELECTED_LINE = 10;
    ProgramAndPeer hosts("1", 1, LAN_HOSTS);
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    auto announceAll = [&] {
        for (int number = 0; number < LAN_HOSTS - 1; ++number)
            hosts.crowd[number]->sendTo(ProgramAndPeer::programAddress(),
                                        datagram(DG_PRESENCE, hostNumber(number)));
        deliverToProgram(*hosts.crowd[LAN_HOSTS - 1], ProgramAndPeer::programAddress(),
                         datagram(DG_PRESENCE, hostNumber(LAN_HOSTS - 1)));
    };
    int exitCode = inprocess::runStarted([&] {
        announceAll();
        std::vector<std::string> before = listLines();
        ASSERT_EQ(before.size(), static_cast<std::size_t>(MAX_HOSTS));
        const std::string chosen = before[SELECTED_LINE];
        clickHostsListLine(chosen);
        QMenu* menu = popupmenus::waitForPopup();
        ASSERT_NE(menu, nullptr) << "the click opens the host menu";
        popupmenus::dismiss(menu);
        ASSERT_EQ(selection(), SELECTED_LINE) << "the click selected the line";

        int rounds = 0;
        int refills = refillsDuring([&] {
            auto start = std::chrono::steady_clock::now();
            auto nextTick = start + TICK_PERIOD;
            while (std::chrono::steady_clock::now() - start < WATCHED) {
                announceAll();
                ++rounds;
                if (std::chrono::steady_clock::now() >= nextTick) {
                    inprocess::tick();
                    nextTick += TICK_PERIOD;
                }
                ASSERT_EQ(selection(), SELECTED_LINE) << "after " << rounds << " rounds";
                ASSERT_EQ(listLines(), before) << "after " << rounds << " rounds";
            }
        });
        std::printf("%d rounds of %d presences in %lld s\n", rounds, LAN_HOSTS,
                    static_cast<long long>(WATCHED.count()));
        EXPECT_EQ(refills, 0);
        EXPECT_EQ(onGui([] {
                      HostName name = "";
                      getSelectedHostName(name);
                      return std::string(name);
                  }),
                  chosen);
    });
    EXPECT_EQ(exitCode, 0);
}

// Three instances, each in its own host, each run by this same test inside its host: the
// instance side reports what its list shows, with the time, until it is told to exit.
constexpr char INSTANCE_VARIABLE[] = "QUILLMERE_TEST_INSTANCE";
const std::vector<std::string> INSTANCE_NAMES = {"quill-one", "quill-two", "quill-three"};

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool exitRequested()
{
    pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) == 1;
}

void report(const std::string& line)
{
    std::printf("instance %lld %s\n", nowMs(), line.c_str());
    std::fflush(stdout);
}

// "hosts a,b,c fits" when the window's height fits the list, else "... unfitted".
std::string listReport()
{
    return onGui([] {
        std::string line = "hosts ";
        LRESULT count = SendMessageA(hostsListBox, LB_GETCOUNT, 0, 0);
        for (LRESULT index = 0; index < count; ++index) {
            HostName text = "";
            SendMessageA(hostsListBox, LB_GETTEXT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(text));
            line += (index > 0 ? "," : "") + std::string(text);
        }
        RECT window{};
        GetWindowRect(hostsWindow, &window);
        int lineHeight = static_cast<int>(SendMessageA(hostsListBox, LB_GETITEMHEIGHT, 0, 0));
        bool fits = window.bottom - window.top ==
            hostTable.count() * lineHeight + GetSystemMetrics(SM_CYSMCAPTION) + 12;
        return line + (fits ? " fits" : " unfitted");
    });
}

void runAsInstance()
{
    ConfigHome home;
    int exitCode = inprocess::runProgram([] {
        inprocess::waitForStartup();
        report("started");
        std::string lastList;
        std::uint32_t lastTick = 0;
        while (!exitRequested()) {
            std::string list = listReport();
            if (list != lastList)
                report(lastList = list);
            std::uint32_t tick = onGui([] { return tickCount; });
            if (tick != lastTick)
                report("tick " + std::to_string(lastTick = tick));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    report("exit " + std::to_string(exitCode));
}

// The time of the first report line of an instance that matches the pattern, or -1.
long long firstReport(const std::string& output, const std::string& pattern)
{
    std::regex line("instance ([0-9]+) " + pattern + "\n");
    std::smatch found;
    if (!std::regex_search(output, found, line))
        return -1;
    return std::stoll(found[1]);
}

// The times of all report lines that match the pattern.
std::vector<long long> reports(const std::string& output, const std::string& pattern)
{
    std::regex line("instance ([0-9]+) " + pattern + "\n");
    std::vector<long long> times;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it)
        times.push_back(std::stoll((*it)[1]));
    return times;
}

std::string ownExecutable()
{
    char path[4096] = {};
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

TEST(RealInstances, ListEachOtherWithinOneTickAndDropAStoppedOne)
{
    if (std::getenv(INSTANCE_VARIABLE) != nullptr) {
        runAsInstance();
        return;
    }
    TestNetwork net({{INSTANCE_NAMES[0]}, {INSTANCE_NAMES[1]}, {INSTANCE_NAMES[2]}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    std::vector<HostProcess> instances;
    for (int host = 1; host <= 3; ++host)
        instances.push_back(
            net.start(host,
                      {ownExecutable(),
                       "--gtest_filter=RealInstances.ListEachOtherWithinOneTickAndDropAStoppedOne"},
                      {std::string(INSTANCE_VARIABLE) + "=1"}));
    // Sorted without regard to case, as the list box sorts.
    const std::string allThree = "hosts quill-one,quill-three,quill-two fits";
    long long lastStarted = 0;
    for (HostProcess& instance : instances) {
        ASSERT_TRUE(instance.waitForOutput(" started\n", 20000)) << instance.output();
        lastStarted = std::max(lastStarted, firstReport(instance.output(), "started"));
    }
    for (HostProcess& instance : instances) {
        ASSERT_TRUE(instance.waitForOutput(allThree, 10000)) << instance.output();
        long long listed = firstReport(instance.output(), allThree);
        EXPECT_LE(listed - lastStarted, 3000 + 500) << "within one tick of starting";
    }

    // Stopped right after a tick, so that its last presence went out a moment ago.
    HostProcess& stopped = instances[2];
    std::size_t ticksSeen = reports(stopped.output(), "tick [0-9]+").size();
    waitFor([&] { return reports(stopped.output(), "tick [0-9]+").size() != ticksSeen; },
            std::chrono::seconds(5), std::chrono::milliseconds(5));
    stopped.writeLine("exit");
    ASSERT_TRUE(stopped.waitForOutput(" exit 0\n", 5000)) << stopped.output();
    long long lastPresence = reports(stopped.output(), "tick [0-9]+").back();

    const std::string remaining = "hosts quill-one,quill-two fits";
    for (int index = 0; index < 2; ++index) {
        std::vector<long long> times;
        ASSERT_TRUE(waitFor(
            [&] {
                times = reports(instances[index].output(), remaining);
                return !times.empty() && times.back() >= lastPresence;
            },
            std::chrono::seconds(12)))
            << instances[index].output();
        long long dropped = times.back() - lastPresence;
        EXPECT_GE(dropped, 6000 - 300) << "instance " << index + 1;
        EXPECT_LE(dropped, 9000 + 300) << "instance " << index + 1;
    }
}

} // namespace
