// The dispatch against one table of datagrams: what each does to the host table and the
// hosts list, and what it hands on to the conversations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "net/datagram.h"
#include "net/network.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/program_in_process.h"
#include "support/table_rows.h"
#include "support/test_peer.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"

namespace {

// These strings are built at run time, and TABLE_BEFORE, NEW_HOST and CASES copy them.
// Initialisation follows the order of definition, so both must stay above those tables, or the
// tables would copy strings not yet built.
const std::string LOCAL_ADDRESS = ProgramAndPeer::programAddress();
const std::string PEER_ADDRESS = ProgramAndPeer::peerAddress();
constexpr char EARLIER_ADDRESS[] = "198.18.0.77";
constexpr const char* OWN_NAME = ProgramAndPeer::OWN_NAME;
constexpr char KNOWN[] = "Aster";
constexpr char UNKNOWN[] = "Birch";
// The program's clock during delivery. It differs from the tick the entries start with, so a
// lastSeenTick of 7 marks an entry the datagram touched and 5 one it left alone.
constexpr std::uint32_t TICK_NOW = 7;
constexpr std::uint32_t TICK_EARLIER = 5;

enum class HandedOn { nothing, chat, ring, infoRequest, infoReply };

struct Host {
    std::string name;
    std::string address;
    std::uint32_t lastSeenTick;
};

struct DispatchCase {
    const char* label;
    std::vector<std::string> datagrams;
    std::vector<Host> tableAfter; // the names known beforehand are KNOWN and OWN_NAME
    bool listRefilled;
    HandedOn handedOn;
    // Null where nothing is handed on. Otherwise it must be KNOWN, UNKNOWN or OWN_NAME, the names
    // expectHandedOn looks up windows for.
    const char* sender; // whose window or alert the hand-over is for
};

void PrintTo(const DispatchCase& row, std::ostream* out)
{
    *out << row.label;
}

// The order counts: prepareKnownHosts adds the rows in this order, and tables are compared element
// by element.
const std::vector<Host> TABLE_BEFORE = {{KNOWN, EARLIER_ADDRESS, TICK_EARLIER},
                                        {OWN_NAME, LOCAL_ADDRESS, TICK_EARLIER}};

// Builds an expected table by replacing the entry of the same name where it stands, or appending
// the change at the end. Changing Aster keeps two rows with Aster first; adding Birch gives three
// with Birch last.
std::vector<Host> tableWith(std::vector<Host> changes)
{
    std::vector<Host> table = TABLE_BEFORE;
    for (const Host& change : changes) {
        auto same = std::find_if(table.begin(), table.end(),
                                 [&](const Host& host) { return host.name == change.name; });
        if (same == table.end())
            table.push_back(change);
        else
            *same = change;
    }
    return table;
}

std::string repeated(std::size_t length)
{
    return std::string(length, 'x');
}

// A datagram of exactly the given length: a presence from a new name, padded with payload.
std::string presenceOfLength(std::size_t length)
{
    std::string bytes = datagram(DG_PRESENCE, UNKNOWN);
    // The length must not be below that of the bare presence, which for Birch is 1 + 5 + 1 = 7
    // bytes. The subtraction is unsigned, so a smaller value would wrap to a huge count.
    bytes += repeated(length - bytes.size());
    return bytes;
}

std::vector<std::string> unknownTypes(const char* sender)
{
    std::vector<std::string> datagrams;
    // Types 0, 1 and 2 are presence, chat and ring, so the unknown values start at 3 and step over
    // the two info types. The datagrams share one row, so a single type that had an effect would
    // fail it.
    for (int type = 3; type <= 255; ++type) {
        if (type != DG_INFO_REQUEST && type != DG_INFO_REPLY)
            datagrams.push_back(datagram(type, sender, "text"));
    }
    return datagrams;
}

// The length is explicit because the text may hold zero bytes; converting "\x00" as a plain C
// string would give an empty string. Callers with a name split the literal after the type byte,
// since the B of Birch and the A of Aster are hex digits and would be drawn into the escape.
std::string bytes(const char* text, std::size_t length)
{
    return std::string(text, length);
}

// The address is the peer's because the datagram carries none: the program is expected to take it
// from the sender of the packet.
const Host NEW_HOST = {UNKNOWN, PEER_ADDRESS, TICK_NOW};

// Some rows sit on either side of a limit: a name of 15 characters is entered and one of 16
// dropped, a datagram of RECEIVE_BUFFER_SIZE - 1 bytes is accepted and one that fills the buffer
// dropped. In these rows a presence is what changes the table, and the list is refilled when the
// name is new. Chat, ring and info datagrams need a name already in the table; our own name is
// there too, yet its chat is ignored while its ring is acted on.
const DispatchCase CASES[] = {
    {"PresenceFromNewName",
     {datagram(DG_PRESENCE, UNKNOWN)},
     tableWith({NEW_HOST}),
     true,
     HandedOn::nothing,
     nullptr},
    {"PresenceFromKnownNameNewAddress",
     {datagram(DG_PRESENCE, KNOWN)},
     tableWith({{KNOWN, PEER_ADDRESS, TICK_NOW}}),
     false,
     HandedOn::nothing,
     nullptr},
    {"PresenceWithPayloadIgnoresIt",
     {datagram(DG_PRESENCE, UNKNOWN, "extra")},
     tableWith({NEW_HOST}),
     true,
     HandedOn::nothing,
     nullptr},
    {"PresenceFromOwnNameLikeAnyOther",
     {datagram(DG_PRESENCE, OWN_NAME)},
     tableWith({{OWN_NAME, PEER_ADDRESS, TICK_NOW}}),
     false,
     HandedOn::nothing,
     nullptr},
    {"FifteenCharacterName",
     {datagram(DG_PRESENCE, "fifteen-chars-x")},
     tableWith({{"fifteen-chars-x", PEER_ADDRESS, TICK_NOW}}),
     true,
     HandedOn::nothing,
     nullptr},
    {"LongestDatagramThatFits",
     {presenceOfLength(RECEIVE_BUFFER_SIZE - 1)},
     tableWith({NEW_HOST}),
     true,
     HandedOn::nothing,
     nullptr},
    {"ChatFromKnown",
     {datagram(DG_CHAT, KNOWN, "hello there")},
     TABLE_BEFORE,
     false,
     HandedOn::chat,
     KNOWN},
    {"ChatFromKnownEmpty", {datagram(DG_CHAT, KNOWN)}, TABLE_BEFORE, false, HandedOn::chat, KNOWN},
    {"ChatFromUnknown",
     {datagram(DG_CHAT, UNKNOWN, "hello")},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"ChatFromOwnName",
     {datagram(DG_CHAT, OWN_NAME, "echo")},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"RingFromKnown", {datagram(DG_RING, KNOWN)}, TABLE_BEFORE, false, HandedOn::ring, KNOWN},
    {"RingFromOwnName",
     {datagram(DG_RING, OWN_NAME)},
     TABLE_BEFORE,
     false,
     HandedOn::ring,
     OWN_NAME},
    {"RingFromUnknown",
     {datagram(DG_RING, UNKNOWN)},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"InfoRequestFromKnown",
     {datagram(DG_INFO_REQUEST, KNOWN)},
     TABLE_BEFORE,
     false,
     HandedOn::infoRequest,
     KNOWN},
    {"InfoRequestFromUnknown",
     {datagram(DG_INFO_REQUEST, UNKNOWN)},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"InfoReplyFromKnown",
     {datagram(DG_INFO_REPLY, KNOWN, "On since\tnow\n")},
     TABLE_BEFORE,
     false,
     HandedOn::infoReply,
     KNOWN},
    {"InfoReplyFromKnownEmpty",
     {datagram(DG_INFO_REPLY, KNOWN)},
     TABLE_BEFORE,
     false,
     HandedOn::infoReply,
     KNOWN},
    {"InfoReplyFromUnknown",
     {datagram(DG_INFO_REPLY, UNKNOWN, "On since\tnow\n")},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"UnknownTypesFromKnown", unknownTypes(KNOWN), TABLE_BEFORE, false, HandedOn::nothing, nullptr},
    {"UnknownTypesFromUnknown", unknownTypes(UNKNOWN), TABLE_BEFORE, false, HandedOn::nothing,
     nullptr},
    {"ZeroLength", {std::string()}, TABLE_BEFORE, false, HandedOn::nothing, nullptr},
    {"TypeByteOnly", {bytes("\x00", 1)}, TABLE_BEFORE, false, HandedOn::nothing, nullptr},
    {"NameWithoutTerminator",
     {bytes("\x00"
            "Birch",
            6)},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"ChatNameWithoutTerminator",
     {bytes("\x01"
            "Aster",
            6)},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"EmptyName", {datagram(DG_PRESENCE, "")}, TABLE_BEFORE, false, HandedOn::nothing, nullptr},
    {"SixteenCharacterName",
     {datagram(DG_PRESENCE, "sixteen-chars-xy")},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"FillsWholeBuffer",
     {presenceOfLength(RECEIVE_BUFFER_SIZE)},
     TABLE_BEFORE,
     false,
     HandedOn::nothing,
     nullptr},
    {"LongerThanBuffer", {presenceOfLength(4000)}, TABLE_BEFORE, false, HandedOn::nothing, nullptr},
};

std::vector<Host> collectedHosts;

void collectHost(const HostEntry& entry)
{
    // inet_ntoa returns a static buffer that a later call overwrites; the std::string member
    // copies it at once.
    collectedHosts.push_back({entry.name, inet_ntoa(in_addr{entry.address}), entry.lastSeenTick});
}

std::vector<Host> tableNow()
{
    return inprocess::onGui([] {
        // Cleared first, since the vector outlives the call and would still hold the rows of an
        // earlier reading.
        collectedHosts.clear();
        hostTable.forEach(collectHost);
        return collectedHosts;
    });
}

bool operator==(const Host& a, const Host& b)
{
    return a.name == b.name && a.address == b.address && a.lastSeenTick == b.lastSeenTick;
}

void PrintTo(const Host& host, std::ostream* out)
{
    *out << host.name << "@" << host.address << "#" << host.lastSeenTick;
}

class Dispatch : public testing::TestWithParam<DispatchCase> { };

// The state every case starts from: two hosts known, line 0 selected by the user, the
// hosts window set to hide (a ring clears that), and the ring's sound the short one.
void prepareKnownHosts()
{
    inprocess::onGui([] {
        for (const Host& host : TABLE_BEFORE)
            hostTable.addOrUpdate(host.name.c_str(), inet_addr(host.address.c_str()),
                                  host.lastSeenTick);
        refillHostsList();
        SendMessageA(hostsListBox, LB_SETCURSEL, 0, 0);
        tickCount = TICK_NOW;
        hideHostsWindow = 1;
        playWaveOnRing = 1;
        // Every name was asked for its report, so that what a reply opens shows the routing.
        for (const char* name : {KNOWN, UNKNOWN, OWN_NAME})
            noteInfoAsked(name);
    });
}

// The payload of a datagram: what follows the name's terminator.
std::string payloadOf(const std::string& datagram)
{
    // The search starts at 1 because the type byte itself is zero for a presence. For type 1,
    // Aster and "hello there" the terminator is at 6 and the payload starts at 7.
    return datagram.substr(datagram.find('\0', 1) + 1);
}

// The chat window shows the line as coming from the sender: its name's first three
// characters, ">", and the text handed on.
void expectChatLine(const char* sender, const std::string& datagram)
{
    std::string line = inprocess::onGui([&] {
        char text[256] = "";
        SendDlgItemMessageA(chatSlots[findChatSlot(sender)].window, IDC_LIST, LB_GETTEXT, 0,
                            reinterpret_cast<LPARAM>(text));
        return std::string(text);
    });
    // For Aster and "hello there" this is "Ast>hello there"; an empty chat still makes the line
    // "Ast>".
    EXPECT_EQ(line, std::string(sender).substr(0, 3) + ">" + payloadOf(datagram));
}

// Checks the outcomes that should not happen as well as the one expected: a chat row also fails if
// a ring, an info window or a reply comes with it.
void expectHandedOn(HandedOn expected, const char* sender, const TestPeer& peer)
{
    auto names = {KNOWN, UNKNOWN, OWN_NAME};
    for (const char* name : names) {
        bool chatOpen = inprocess::onGui([&] { return findChatSlot(name) != -1; });
        bool infoOpen = inprocess::onGui([&] { return findInfoSlot(name) != -1; });
        bool isSender = sender != nullptr && std::string(name) == sender;
        EXPECT_EQ(chatOpen, isSender && expected == HandedOn::chat) << "chat window of " << name;
        EXPECT_EQ(infoOpen, isSender && expected == HandedOn::infoReply)
            << "info window of " << name;
    }
    bool rang = inprocess::onGui([] { return hideHostsWindow == 0; });
    EXPECT_EQ(rang, expected == HandedOn::ring) << "ring alert";
    // Silence has to be judged by waiting: the rows that expect no reply pass if nothing arrives
    // within 300 ms.
    auto reply = peer.receive(std::chrono::milliseconds(300));
    EXPECT_EQ(reply.has_value(), expected == HandedOn::infoRequest) << "info reply to the peer";
    if (reply) {
        // rfind with position 0 tests for a prefix: the reply must begin with type, own name and
        // terminator, while the report after them is not compared.
        EXPECT_EQ(reply->rfind(datagram(DG_INFO_REPLY, OWN_NAME), 0), 0u) << "a reply from us";
    }
}

TEST_P(Dispatch, ActsOnTheTableAndHandsOn)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    const DispatchCase& testCase = GetParam();
    const TestPeer& peer = *hosts.peer;

    int exitCode = inprocess::runStarted([&] {
        prepareKnownHosts();
        for (const std::string& bytes : testCase.datagrams)
            deliverToProgram(peer, LOCAL_ADDRESS, bytes);

        EXPECT_EQ(tableNow(), testCase.tableAfter);
        // A ring flashes the ringer's line by selecting it, so there the selection tells nothing.
        LRESULT selection =
            inprocess::onGui([] { return SendMessageA(hostsListBox, LB_GETCURSEL, 0, 0); });
        if (testCase.handedOn != HandedOn::ring) {
            EXPECT_EQ(selection, testCase.listRefilled ? LB_ERR : 0)
                << "a refill clears the selection";
        }
        LRESULT lines =
            inprocess::onGui([] { return SendMessageA(hostsListBox, LB_GETCOUNT, 0, 0); });
        // Catches a table that changed without its list: a new name must give three lines.
        EXPECT_EQ(lines, static_cast<LRESULT>(testCase.tableAfter.size()));
        expectHandedOn(testCase.handedOn, testCase.sender, peer);
        if (testCase.handedOn == HandedOn::chat)
            expectChatLine(testCase.sender, testCase.datagrams.back());
    });
    EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Datagrams, Dispatch, testing::ValuesIn(CASES), rowLabel<DispatchCase>);

} // namespace
