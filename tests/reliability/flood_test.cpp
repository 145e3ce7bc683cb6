// A flood of datagrams from the network into a running program: a million of them, from ten
// thousand names on sixteen addresses, of every kind. The host table stays at its 64 hosts, the
// list stays usable while the flood goes on, and the program holds no more memory after a second
// half of the flood than after the first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "net/datagram_dispatch.h"
#include "support/config_home.h"
#include "support/hosts_list_clicks.h"
#include "support/popup_menus.h"
#include "support/program_in_process.h"
#include "support/sanitizers.h"
#include "support/test_peer.h"

namespace {

using inprocess::onGui;

constexpr int FLOOD_DATAGRAMS = 1000000;
constexpr int SENDER_NAMES = 10000;
// Each address holds up to four names in the table: sixteen of them can fill it.
constexpr int SENDER_ADDRESSES = 16;
static_assert(SENDER_NAMES % SENDER_ADDRESSES == 0, "each name comes from one address");
// Resident memory may grow by this much from the first half of the flood to the end, for
// what the allocator and Qt keep in reserve; a leak of even a few bytes a datagram is more.
constexpr long RESIDENT_GROWTH_LIMIT = 16L << 20;

const std::string PROGRAM_ADDRESS = ProgramAndPeer::programAddress();
const std::string REPORT = "On since\tMonday 10:00:00\nOperating system\tLinux 6.1.0\n";

std::string senderName(int datagramNumber)
{
    char name[16];
    std::snprintf(name, sizeof name, "flood-%05d", datagramNumber % SENDER_NAMES);
    return name;
}

// Mostly presence, with chat, ring and info among it, datagrams of unknown types and some
// too long to read.
std::string floodDatagram(int number)
{
    const std::string name = senderName(number);
    switch (number % 100) {
    case 1:
        return datagram(DG_CHAT, name, "line " + std::to_string(number));
    case 2:
        return datagram(DG_INFO_REQUEST, name);
    case 3:
        return datagram(DG_INFO_REPLY, name, REPORT);
    case 4:
        return datagram(number % 1000 == 4 ? DG_RING : 7, name, "x");
    case 5:
        return datagram(DG_CHAT, name, std::string(3000, 'y'));
    default:
        return datagram(DG_PRESENCE, name);
    }
}

long residentBytes()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

int listedHosts()
{
    return onGui([] { return static_cast<int>(SendMessageA(hostsListBox, LB_GETCOUNT, 0, 0)); });
}

// The first name that the program took into its full table.
std::string someListedHost()
{
    return onGui([] {
        char name[sizeof(HostName)] = "";
        SendMessageA(hostsListBox, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
        return std::string(name);
    });
}

// Selects a listed host with a real click and sees the host menu open; closes it again.
bool hostMenuOpensOnClick()
{
    clickHostsListLine(someListedHost());
    QMenu* menu = popupmenus::waitForPopup();
    if (menu == nullptr)
        return false;
    bool complete = popupmenus::entries(menu).size() >= 3;
    popupmenus::dismiss(menu);
    return complete;
}

// Waits until the program has read what the flood left waiting: a marker sent after it is
// read. Markers sent while the socket's queue is still full are dropped, so they are sent
// again until one arrives.
bool floodDrained(const TestPeer& peer)
{
    for (int attempt = 0; attempt < 30; ++attempt) {
        const std::string marker = datagram(0xFE, "drained", std::to_string(attempt));
        peer.sendTo(PROGRAM_ADDRESS, marker);
        bool read = inprocess::waitUntil(
            [&] {
                return receivedLength == static_cast<std::int32_t>(marker.size()) &&
                    std::memcmp(receiveBuffer, marker.data(), marker.size()) == 0;
            },
            std::chrono::seconds(1));
        if (read)
            return true;
    }
    return false;
}

using Crowd = std::vector<std::unique_ptr<TestPeer>>;

class Flood {
public:
    Flood(const Crowd& crowd, int first, int count)
        : sender([&crowd, first, count, this] {
              for (int number = first; number < first + count; ++number)
                  crowd[number % SENDER_ADDRESSES]->sendTo(PROGRAM_ADDRESS, floodDatagram(number));
              done = true;
          })
    {
    }
    ~Flood() { sender.join(); }
    bool running() const { return !done; }

private:
    std::atomic<bool> done{false};
    std::thread sender;
};

TEST(Flood, MillionDatagramsKeepTheTableAtItsSizeAndTheListUsable)
{
    ProgramAndPeer hosts("1", 1, SENDER_ADDRESSES);
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    long residentAfterFirstHalf = 0;
    int exitCode = inprocess::runStarted([&] {
        {
            Flood flood(hosts.crowd, 0, FLOOD_DATAGRAMS / 2);
            ASSERT_TRUE(inprocess::waitUntil([] { return hostTable.count() == MAX_HOSTS; }));
            EXPECT_TRUE(hostMenuOpensOnClick()) << "the host menu opens during the flood";
            EXPECT_TRUE(flood.running()) << "the flood ended before the menu could be tried";
        }
        ASSERT_TRUE(floodDrained(*hosts.peer));
        residentAfterFirstHalf = onGui(residentBytes);

        {
            Flood flood(hosts.crowd, FLOOD_DATAGRAMS / 2, FLOOD_DATAGRAMS / 2);
        }
        ASSERT_TRUE(floodDrained(*hosts.peer));
        EXPECT_EQ(onGui([] { return hostTable.count(); }), MAX_HOSTS);
        EXPECT_EQ(listedHosts(), MAX_HOSTS);
        EXPECT_TRUE(hostMenuOpensOnClick()) << "the host menu opens after the flood";
        if (UNDER_ADDRESS_SANITIZER) {
            std::printf("resident memory not compared: the address sanitizer keeps freed memory\n");
            return;
        }
        const long residentAtEnd = onGui(residentBytes);
        std::printf("resident memory: %ld KiB after the first half, %ld KiB at the end\n",
                    residentAfterFirstHalf >> 10, residentAtEnd >> 10);
        EXPECT_LT(residentAtEnd - residentAfterFirstHalf, RESIDENT_GROWTH_LIMIT)
            << "resident memory grew from the first half of the flood to the end";
    });
    EXPECT_EQ(exitCode, 0);
}

} // namespace
