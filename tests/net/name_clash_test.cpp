// A second machine that announces our name: the user hears of it once per run, with its
// address and without a box that waits. Here there is no notification area, so the word
// comes as the hosts window's tooltip.
#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <string>

#include "app/process_handles.h"
#include "net/datagram.h"
#include "platform/user/window_object.h"
#include "support/config_home.h"
#include "support/datagram_delivery.h"
#include "support/program_in_process.h"
#include "support/test_peer.h"

namespace {

using inprocess::onGui;

std::string hostsWindowTip()
{
    return onGui([] { return findWindow(hostsWindow)->widget->toolTip().toStdString(); });
}

TEST(NameClash, ToldOnceWithTheOtherAddressAndNotForOurOwnPresence)
{
    ProgramAndPeer hosts;
    SKIP_WITHOUT_TEST_NETWORK(hosts.net);
    ConfigHome home;
    const std::string programAddress = ProgramAndPeer::programAddress();
    const std::string twin = datagram(DG_PRESENCE, ProgramAndPeer::OWN_NAME);

    EXPECT_EQ(inprocess::runStarted([&] {
                  inprocess::tick();
                  deliverToProgram(*hosts.peer, programAddress,
                                   datagram(DG_PRESENCE, ProgramAndPeer::PEER_NAME));
                  EXPECT_EQ(hostsWindowTip(), "") << "our own presence came back unremarked";

                  deliverToProgram(*hosts.peer, programAddress, twin);
                  const std::string tip = hostsWindowTip();
                  EXPECT_NE(tip.find(ProgramAndPeer::peerAddress()), std::string::npos) << tip;
                  EXPECT_NE(tip.find(ProgramAndPeer::OWN_NAME), std::string::npos) << tip;

                  onGui([] { findWindow(hostsWindow)->widget->setToolTip(QString()); });
                  deliverToProgram(*hosts.peer, programAddress, twin);
                  EXPECT_EQ(hostsWindowTip(), "") << "told a second time";
              }),
              0);
}

} // namespace
