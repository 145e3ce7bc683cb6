// The program in the test process. Its main entry runs on the test's own (GUI) thread, while a
// driver runs on a second thread and acts as the user, the desktop and the peers; the driver
// reaches the program only on the GUI thread, between two of its messages, through onGui.
// Where the program needs a network, the process becomes a host of a test network first.
#pragma once

#include <QApplication>
#include <QMetaObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/user_interface.h"
#include "support/test_network.h"
#include "support/test_peer.h"

// Moves the GUI thread, which makes the program's sockets, into the host and constructs the
// program's endpoint again there, so that it learns the host's name and addresses; threads
// started afterwards are in the host too.
void becomeHost(TestNetwork& net, int host);

// Changes the host's addresses as a desktop's network manager would: "addr add ...".
void ipInHost(TestNetwork& net, int host, const std::string& arguments);

// Where no test network is needed: empties the endpoint's address list, so that no socket
// is ever made and nothing can be sent.
void withoutLocalAddresses();

// The usual network of a test: the program in host 1, named OWN_NAME, and a peer in host 2
// whose socket the test holds. The peer's socket is made before the process becomes host 1.
class ProgramAndPeer {
public:
    static constexpr char OWN_NAME[] = "quill-self";
    static constexpr char PEER_NAME[] = "quill-peer";

    // networks: the bridges of both hosts, as TestHost has them; the peer's socket is bound
    // to its address on peerNetwork. crowdSize more sockets in the peer's host stand for as
    // many machines, each with an address of its own on network 1 (crowdAddress).
    explicit ProgramAndPeer(const std::string& networks = "1", int peerNetwork = 1,
                            int crowdSize = 0);

    TestNetwork net;
    std::unique_ptr<TestPeer> peer;
    std::vector<std::unique_ptr<TestPeer>> crowd;

    static std::string crowdAddress(int index);

    static std::string programAddress(int network = 1) { return TestNetwork::address(1, network); }
    static std::string peerAddress(int network = 1) { return TestNetwork::address(2, network); }

    // Adds or removes an address of the program's host, as a desktop's network manager would.
    void changeProgramAddress(const std::string& command);
};

namespace inprocess {

// Starts the program and the driver; when the driver returns, ends the program with Exit
// if it still runs. Gives the main entry's result.
int runProgram(const std::function<void()>& driver);

// The same, the driver starting once start-up has finished, with the tick timer stopped so
// that the test's own ticks are the only ones.
int runStarted(const std::function<void()>& driver);

// runStarted without any local address, so that no socket is ever made: safe without a
// private network.
int runWithoutNetwork(const std::function<void()>& driver);

// Whether the main entry has returned.
bool programEnded();

// Runs f on the GUI thread and waits for its result.
template <typename F>
auto onGui(F&& f) -> std::invoke_result_t<F&>
{
    using Result = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            qApp, [&] { f(); }, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// Asks the GUI thread until the condition holds; false when it did not within the time.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Waits until start-up has finished and the message loop runs.
void waitForStartup();

// Sends a command to the hosts window, and gives the procedure's result. For commands that
// open a menu or a message box, which wait for the user, post it instead.
long command(unsigned id, unsigned notificationCode = 0);
void postCommand(unsigned id, unsigned notificationCode = 0);

// One timer tick, run at once, so that no other message comes between.
void tick();

// The hosts window's timer, stopped, so that only the test's own ticks run.
void stopTickTimer();

// The text of a menu item by position.
std::string menuText(HMENU menu, int position);
// The status line of the splash panel, empty when there is none.
std::string splashStatus();

} // namespace inprocess
