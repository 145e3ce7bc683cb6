// Test networks of namespace hosts (scripts/testnet.sh), for tests that send real datagrams:
// nothing a test sends leaves the namespaces made here.
//
//     TestNetwork net({{"ALPHA"}, {"BRAVO"}, {"CHARLIE", "12"}});   // one host: {TestHost{...}}
//     SKIP_WITHOUT_TEST_NETWORK(net);
//     HostProcess program = net.start(1, {std::getenv("QUILLMERE_PROGRAM")});
//
// Hosts are numbered from 1 in the order given; host N has 198.18.0.N on network 1 and
// 198.19.0.N on network 2. The network is torn down when the object goes, also when the test
// fails; a network left behind by a killed test is removed by the next one that is made.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct TestHost {
    std::string name;
    // The bridges the host sits on: "1", "2", "12" (eth0 on 1, eth1 on 2) or "none".
    std::string networks = "1";
};

// A process running in a test host: its standard input is a pipe, its standard output goes to a
// file, its standard error is the test's. It is killed and reaped when the object goes, and
// dies with the test process.
class HostProcess {
public:
    HostProcess(pid_t pid, int input, std::string outputPath);
    HostProcess(HostProcess&& other) noexcept;
    HostProcess& operator=(HostProcess&&) = delete;
    ~HostProcess();

    pid_t pid() const { return processId; }
    std::string output() const;
    // Whether the output contains text within timeoutMs; false at once once the process ended
    // without writing it.
    bool waitForOutput(const std::string& text, int timeoutMs);
    void writeLine(const std::string& line);
    // The exit status (128 + signal number after a signal), or -1 if it still runs after
    // timeoutMs.
    int wait(int timeoutMs);
    void kill();

private:
    pid_t processId;
    int inputPipe;
    std::string outputFile;
    int exitStatus = -1;
};

class TestNetwork {
public:
    explicit TestNetwork(const std::vector<TestHost>& hosts);
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;
    ~TestNetwork();

    bool ready() const { return skip.empty(); }
    const std::string& skipReason() const { return skip; }
    const std::string& name() const { return networkName; }
    static std::string address(int host, int network = 1);

    // Moves the calling thread into the host's network namespace and a new UTS namespace named
    // as the host; sockets made there stay there. leave() returns to the test's own namespaces.
    void enter(int host);
    void leave();

    // Starts command (a program and its arguments) in the host, under the host's name, with the
    // test's environment plus the given NAME=VALUE entries.
    HostProcess start(int host, const std::vector<std::string>& command,
                      const std::vector<std::string>& environment = {});
    // Runs command in the host to its end; its exit status.
    int run(int host, const std::vector<std::string>& command);

private:
    std::string networkName;
    std::vector<TestHost> hostList;
    std::string skip;
    int ownNetworkNamespace = -1;
    int ownUtsNamespace = -1;
};

// Starts command in the test's own namespaces, with the test's environment plus the given
// NAME=VALUE entries: for helpers that send no datagram, such as a virtual display.
HostProcess startProcess(const std::vector<std::string>& command,
                         const std::vector<std::string>& environment = {});

#define SKIP_WITHOUT_TEST_NETWORK(net)                                                             \
    if (!(net).ready())                                                                            \
    GTEST_SKIP() << (net).skipReason()
