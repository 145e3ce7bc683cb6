// Answering info requests, through the program's own dispatch. The test process is host 1,
// ALPHA, of a test network.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/hosts_window.h"
#include "app/process_handles.h"
#include "hosts/host_table.h"
#include "net/datagram.h"
#include "net/datagram_dispatch.h"
#include "net/network.h"
#include "platform/kernel.h"
#include "res/resource_ids.h"
#include "support/conversation_support.h"
#include "support/program_in_process.h"
#include "support/test_peer.h"
#include "talk/host_report.h"
#include "talk/info_answer_budget.h"
#include "talk/info_windows.h"

namespace {

constexpr const char* ALPHA = "ALPHA";
constexpr std::chrono::seconds ARRIVAL{5};

// The own report as an info window shows it: one item per line, tabs as spaces.
QStringList ownReportItems()
{
    char report[HOST_REPORT_SIZE];
    buildHostReport(report);
    QStringList items = QString::fromUtf8(report).replace('\t', ' ').split('\n');
    items.removeLast();
    return items;
}

// ALPHA as start-up leaves it, its endpoint bound and reading into the dispatch; BRAVO, host 2,
// and CHARLIE, host 3, are the test's sockets.
class InfoAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TEST_NETWORK(net);
        net.enter(2);
        bravo = std::make_unique<TestPeer>(TestNetwork::address(2));
        net.enter(3);
        charlie = std::make_unique<TestPeer>(TestNetwork::address(3));
        becomeHost(net, 1);
        setUpConversationWindows();
        network.bindToInterface(0);
        network.enableReadNotifications(hostsWindow);
    }

    TestNetwork net{{{ALPHA}, {"BRAVO"}, {"CHARLIE"}}};
    std::unique_ptr<TestPeer> bravo;
    std::unique_ptr<TestPeer> charlie;
};

// The table holds BRAVO at CHARLIE's address; the request comes from BRAVO's own.
TEST_F(InfoAnswer, ReplyGoesToTheRequestsSourceEvenWhenTheTableHoldsAnother)
{
    hostTable.addOrUpdate("BRAVO", addressOfHost(3), 0);
    const std::string request = datagram(DG_INFO_REQUEST, "BRAVO");
    bravo->sendTo(TestNetwork::address(1), request);
    // The report has a buffer of its own: once answered, the request is still the datagram
    // read last.
    ASSERT_TRUE(runMessagesUntil(
        [] { return static_cast<unsigned char>(receiveBuffer[0]) == DG_INFO_REQUEST; }, 10000))
        << "the request was not read, or the report was built over it";
    EXPECT_EQ(std::string(receiveBuffer, static_cast<std::size_t>(receivedLength)), request);
    network.sendTo(DG_PRESENCE, addressOfHost(3), 0, "");

    std::optional<std::string> reply = bravo->receive(ARRIVAL);
    ASSERT_TRUE(reply.has_value());
    std::string header = datagram(DG_INFO_REPLY, ALPHA);
    ASSERT_EQ(reply->substr(0, header.size()), header);
    std::string report = reply->substr(header.size());
    EXPECT_TRUE(QRegularExpression(R"(^On since\t[^\n]+\nOperating system\tLinux \d+\.\d+\.\d+\n$)")
                    .match(QString::fromStdString(report))
                    .hasMatch())
        << report;
    EXPECT_EQ(charlie->receive(ARRIVAL), datagram(DG_PRESENCE, ALPHA));
}

// Info on the own entry: the request comes back to this host, is answered to its own address,
// and the reply opens a window with the own report.
TEST_F(InfoAnswer, AskingTheOwnEntryOpensAWindowWithTheOwnReport)
{
    hostTable.addOrUpdate(ALPHA, addressOfHost(1), 0);
    lstrcpynA(selectedHost, ALPHA, sizeof selectedHost);
    SendMessageA(hostsWindow, WM_COMMAND, IDM_INFO, 0);
    ASSERT_TRUE(runMessagesUntil([] { return findInfoSlot(ALPHA) != -1; }, 10000));

    HWND window = infoSlots[findInfoSlot(ALPHA)].window;
    EXPECT_EQ(titleOf(window), "Info Window (ALPHA)");
    EXPECT_EQ(infoItemsOf(window), ownReportItems());
    EXPECT_EQ(infoItemsOf(window).size(), 2);
}

// A flood of forged requests under a known name from one address: the address gets no more
// replies than its budget allows for the time the flood took to read, the rest are dropped.
TEST_F(InfoAnswer, AFloodOfRequestsFromOneAddressGetsNoMoreThanItsBudget)
{
    constexpr int REQUESTS = 500;
    hostTable.addOrUpdate("BRAVO", addressOfHost(2), 0);
    const auto start = std::chrono::steady_clock::now();
    for (int request = 0; request < REQUESTS; ++request)
        bravo->sendTo(TestNetwork::address(1), datagram(DG_INFO_REQUEST, "BRAVO"));
    const std::string marker = datagram(0xFE, "BRAVO", "end of the flood");
    bravo->sendTo(TestNetwork::address(1), marker);
    ASSERT_TRUE(runMessagesUntil(
        [&] { return std::memcmp(receiveBuffer, marker.data(), marker.size()) == 0; }, 30000));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    int replies = 0;
    while (bravo->receive(std::chrono::milliseconds(500)).has_value())
        ++replies;
    // A budget lasts a second from its first answer: the flood's reading spans this many.
    const int budgets =
        static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) + 1;
    std::printf("%d requests read in %lld ms, %d answered\n", REQUESTS,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()),
                replies);
    EXPECT_GE(replies, INFO_ANSWERS_PER_ADDRESS_PER_SECOND);
    EXPECT_LE(replies, INFO_ANSWERS_PER_ADDRESS_PER_SECOND * budgets);
}

} // namespace
