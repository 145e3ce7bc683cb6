#include <gtest/gtest.h>

#include <unistd.h>

#include "support/test_network.h"

// The harness that every network test stands on: names, addresses and both ways into a host.
TEST(TestNetwork, HostsHaveTheirOwnNamesAndAddresses)
{
    TestNetwork net({{"ALPHA"}, {"BRAVO", "12"}, {"CHARLIE", "none"}});
    SKIP_WITHOUT_TEST_NETWORK(net);

    HostProcess bravo =
        net.start(2, {"/bin/sh", "-c", "hostname; ip -4 -o addr show | awk '{print $2, $4}'"});
    ASSERT_EQ(bravo.wait(10000), 0);
    EXPECT_EQ(bravo.output(), "BRAVO\nlo 127.0.0.1/8\neth0 198.18.0.2/24\neth1 198.19.0.2/24\n");

    HostProcess charlie =
        net.start(3, {"/bin/sh", "-c", "hostname; ip -4 -o addr show | awk '{print $2}'"});
    ASSERT_EQ(charlie.wait(10000), 0);
    EXPECT_EQ(charlie.output(), "CHARLIE\nlo\n");

    net.enter(1);
    char name[64] = {};
    gethostname(name, sizeof(name));
    EXPECT_STREQ(name, "ALPHA");
    net.leave();
    gethostname(name, sizeof(name));
    EXPECT_STRNE(name, "ALPHA");
}

TEST(TestNetwork, ProcessesEndWithTheNetwork)
{
    pid_t pid;
    {
        TestNetwork net({{"ALPHA"}});
        SKIP_WITHOUT_TEST_NETWORK(net);
        HostProcess sleeper = net.start(1, {"/bin/sh", "-c", "echo started; exec sleep 600"});
        ASSERT_TRUE(sleeper.waitForOutput("started", 10000));
        pid = sleeper.pid();
        sleeper.writeLine("ignored");
        EXPECT_EQ(sleeper.wait(50), -1);
    }
    EXPECT_NE(kill(pid, 0), 0) << "the host's process outlived the test network";
}
