#include "support/program_in_process.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <sstream>
#include <thread>
#include <vector>

#include "app/process_handles.h"
#include "app/splash_panel.h"
#include "app/tray_icon.h"
#include "net/network.h"
#include "platform/kernel.h"
#include "platform/qt/qt_application.h"
#include "platform/resources.h"
#include "res/resource_ids.h"
#include "support/waiting.h"

void becomeHost(TestNetwork& net, int host)
{
    net.enter(host);
    // The endpoint learned the test machine's name and addresses before the test began.
    network.~Network();
    ::new (&network) Network();
}

void ipInHost(TestNetwork& net, int host, const std::string& arguments)
{
    std::vector<std::string> command = {"/usr/sbin/ip"};
    std::istringstream words(arguments);
    for (std::string word; words >> word;)
        command.push_back(word);
    EXPECT_EQ(net.run(host, command), 0) << "ip " << arguments;
}

void withoutLocalAddresses()
{
    network.addressCount = 0;
}

ProgramAndPeer::ProgramAndPeer(const std::string& networks, int peerNetwork, int crowdSize)
    : net({{OWN_NAME, networks}, {PEER_NAME, networks}})
{
    if (!net.ready())
        return;
    net.enter(2);
    peer = std::make_unique<TestPeer>(peerAddress(peerNetwork));
    for (int index = 0; index < crowdSize; ++index) {
        ipInHost(net, 2, "addr add " + crowdAddress(index) + "/24 dev eth0");
        crowd.push_back(std::make_unique<TestPeer>(crowdAddress(index)));
    }
    becomeHost(net, 1);
}

// Above the addresses that the test network gives its hosts.
std::string ProgramAndPeer::crowdAddress(int index)
{
    return "198.18.0." + std::to_string(100 + index);
}

void ProgramAndPeer::changeProgramAddress(const std::string& command)
{
    ipInHost(net, 1, command);
}

namespace inprocess {

namespace {

std::atomic<bool> mainEntryReturned{false};

}

bool programEnded()
{
    return mainEntryReturned;
}

int runProgram(const std::function<void()>& driver)
{
    qtApplication();
    std::atomic<bool> driverDone{false};
    std::thread driverThread([&] {
        driver();
        // As the user's Exit would; a program whose start-up went wrong is told to quit.
        onGui([] {
            if (hostsWindow != nullptr)
                PostMessageA(hostsWindow, WM_COMMAND, IDM_EXIT, 0);
            else
                PostQuitMessage(0);
        });
        driverDone = true;
    });
    char emptyCommandLine[] = "";
    int exitCode = WinMain(&moduleResources, nullptr, emptyCommandLine, SW_SHOWDEFAULT);
    mainEntryReturned = true;
    // The driver may still ask for the GUI thread after the program has ended.
    while (!driverDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    driverThread.join();
    return exitCode;
}

int runStarted(const std::function<void()>& driver)
{
    return runProgram([&] {
        waitForStartup();
        stopTickTimer();
        driver();
    });
}

int runWithoutNetwork(const std::function<void()>& driver)
{
    withoutLocalAddresses();
    return runStarted(driver);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return waitFor([&] { return onGui(condition); }, timeout, std::chrono::milliseconds(10));
}

void waitForStartup()
{
    // Start-up gives the GUI thread back only to a message box or to the message loop; it
    // has finished when the interface menu exists and no box is up.
    bool started = waitUntil(
        [] { return interfaceMenu != nullptr && QApplication::activeModalWidget() == nullptr; });
    ASSERT_TRUE(started) << "start-up did not finish";
}

long command(unsigned id, unsigned notificationCode)
{
    return onGui([&] {
        return static_cast<long>(
            SendMessageA(hostsWindow, WM_COMMAND, MAKELONG(id, notificationCode), 0));
    });
}

void postCommand(unsigned id, unsigned notificationCode)
{
    onGui([&] { PostMessageA(hostsWindow, WM_COMMAND, MAKELONG(id, notificationCode), 0); });
}

void tick()
{
    onGui([] { SendMessageA(hostsWindow, WM_TIMER, TICK_TIMER_ID, 0); });
}

void stopTickTimer()
{
    onGui([] { KillTimer(hostsWindow, TICK_TIMER_ID); });
}

std::string splashStatus()
{
    return onGui([] {
        char text[SPLASH_TEXT_SIZE] = "";
        if (splashPanel != nullptr)
            GetDlgItemTextA(splashPanel, IDC_SPLASH_STATUS, text, sizeof(text));
        return std::string(text);
    });
}

std::string menuText(HMENU menu, int position)
{
    return onGui([&] {
        char text[128] = "";
        GetMenuStringA(menu, position, text, sizeof(text), MF_BYPOSITION);
        return std::string(text);
    });
}

} // namespace inprocess
