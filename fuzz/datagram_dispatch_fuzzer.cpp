// The datagram dispatch over sequences of datagrams, as any host of the network can send
// them: presence makes senders known, so that their later chat, ring and info datagrams reach
// the conversations. The program starts its windows in a network of the target's own, and
// every datagram of an input goes over a real socket from one of four peers to the program's
// endpoint, which reads it as it reads every datagram.
//
// An input is a sequence of records: a control byte (bits 0-1 the peer, bit 2 a timer tick
// after the datagram), the datagram's length in two bytes, low byte first, and the datagram;
// a record cut short by the input's end holds what is left. Records after the first
// MAX_RECORDS are not sent: each new host refills the whole hosts list, so that an input's
// cost grows with the square of its hosts, and millions of inputs are run. A full host table
// is left to the tests of floods.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "fuzz_folder.h"
#include "fuzz_network.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "net/datagram_dispatch.h"
#include "net/network.h"
#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/user_interface.h"
#include "res/resource_ids.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"

namespace {

constexpr char HOST_NAME[] = "quill-fuzz";
constexpr unsigned CONTROL_PEER = 0x03;
constexpr unsigned CONTROL_TICK = 0x04;
// Longer than the receive buffer, so that datagrams too long to read are sent too.
constexpr std::size_t LONGEST_DATAGRAM = 2 * RECEIVE_BUFFER_SIZE;
constexpr int MAX_RECORDS = 16;
constexpr int INPUTS_PER_REPAINT = 32;
constexpr std::uint8_t MARKER_TYPE = 0xFE;
// libFuzzer itself ends with 77 for a finding.
constexpr int SKIPPED_EXIT_CODE = 78;

void giveUp(const std::string& why, int exitCode)
{
    std::fprintf(stderr, "datagram dispatch target: %s\n", why.c_str());
    std::exit(exitCode);
}

// Rings play the system sound, as the preferences of the user chose: a ring then starts only
// its flashing thread, the one that reaches the hosts list. The beep series' thread touches
// nothing of the program, and starting and ending thousands of threads a second would take
// most of the time. There is no sound server to play to.
void setUpEnvironment()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string folder = makeFuzzFolder("dispatch");
    if (folder.empty())
        giveUp("cannot make a configuration folder", 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);
    const std::string preferences = folder + "/" + PREFERENCES_FILE;
    std::FILE* file = std::fopen(preferences.c_str(), "w");
    if (file == nullptr || std::fputs("[Notify]\nPlay Wave=1\n", file) < 0 ||
        std::fclose(file) != 0)
        giveUp("cannot write the preferences", 1);
}

// Runs what the queue holds as the main loop does, up to the quit request posted behind it.
// Qt's own events, the painting of the windows above all, are run after every
// INPUTS_PER_REPAINT inputs only: painting after each input would take most of the time.
void runQueuedMessages()
{
    static int inputs = 0;
    if (++inputs % INPUTS_PER_REPAINT == 0)
        QCoreApplication::processEvents();
    PostQuitMessage(0);
    MSG message{};
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (routeToChatWindows(&message) || routeToInfoWindows(&message))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// The program's start-up, ended by a quit request queued before it: the windows stay. The
// endpoint is bound again without read notifications, so that the target reads each
// datagram itself; the tick timer is stopped, so that the input's ticks are the only ones.
void startProgram()
{
    // The endpoint learned the name and addresses of the machine before the target began.
    network.~Network();
    ::new (&network) Network();
    if (network.addressCount == 0)
        giveUp("the endpoint found no local address", 1);
    PostQuitMessage(0);
    char emptyCommandLine[] = "";
    WinMain(&moduleResources, nullptr, emptyCommandLine, SW_SHOWDEFAULT);
    KillTimer(hostsWindow, TICK_TIMER_ID);
    if (network.bindToInterface(0) != 1)
        giveUp("cannot bind the endpoint", 1);
}

// Every datagram sent before it has been read once the program has read this one.
void readUpToMarker()
{
    static std::uint32_t markers = 0;
    char marker[16];
    const int length = std::snprintf(marker, sizeof marker, "%c~marker%c%u", MARKER_TYPE, '\0',
                                     static_cast<unsigned>(++markers));
    if (!fuzznet::sendFromPeer(0, marker, static_cast<std::size_t>(length)))
        giveUp("cannot send a marker", 1);
    do {
        dispatchDatagram();
    } while (receivedLength != length || std::memcmp(receiveBuffer, marker, length) != 0);
}

// Each input starts from an empty host table; windows stay open from input to input until a
// table of them is full, so that opening keeps being tried without paying for it every time.
template <typename Slot>
void closeWindowsOfFullTable(Slot (&table)[WINDOW_SLOT_COUNT])
{
    if (findFreeSlot(table) != -1)
        return;
    for (Slot& slot : table) {
        if (slot.window != nullptr)
            SendMessageA(slot.window, WM_COMMAND, IDCANCEL, 0);
    }
}

void resetBetweenInputs()
{
    closeWindowsOfFullTable(chatSlots);
    closeWindowsOfFullTable(infoSlots);
    if (hostTable.count() == 0)
        return;
    hostTable.clear();
    refillHostsList();
}

void deliver(unsigned control, const std::uint8_t* datagram, std::size_t length)
{
    if (!fuzznet::sendFromPeer(static_cast<int>(control & CONTROL_PEER), datagram, length))
        return;
    dispatchDatagram();
    if (control & CONTROL_TICK)
        SendMessageA(hostsWindow, WM_TIMER, TICK_TIMER_ID, 0);
}

// Open windows, the hosts list and ring threads hold memory from one input to the next, so
// libFuzzer's leak check after each input would find every input suspect and take most of
// the time; the sanitizer's leak check at the end of the run still looks at everything.
void withoutLeakCheckPerInput(int* argc, char*** argv)
{
    static char flag[] = "-detect_leaks=0";
    static std::vector<char*> arguments(*argv, *argv + *argc);
    arguments.push_back(flag);
    arguments.push_back(nullptr);
    *argv = arguments.data();
    *argc += 1;
}

} // namespace

// Runs before libFuzzer reads its flags.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    withoutLeakCheckPerInput(argc, argv);
    setUpEnvironment();
    if (std::string why = fuzznet::makeNetwork(HOST_NAME); !why.empty())
        giveUp(why + " (skipped)", SKIPPED_EXIT_CODE);
    startProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    resetBetweenInputs();
    std::size_t at = 0;
    for (int records = 0; records < MAX_RECORDS && at + 3 <= size; ++records) {
        const unsigned control = data[at];
        std::size_t length = data[at + 1] | std::size_t{data[at + 2]} << 8;
        at += 3;
        length = std::min({length, size - at, LONGEST_DATAGRAM});
        deliver(control, data + at, length);
        at += length;
    }
    readUpToMarker();
    fuzznet::drainPeers();
    runQueuedMessages();
    return 0;
}
