#include "support/test_network.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/child_process.h"
#include "support/own_host_name.h"
#include "support/waiting.h"

namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(5);

std::string scriptPath()
{
    const char* sourceDir = std::getenv("QUILLMERE_SOURCE_DIR");
    return sourceDir ? std::string(sourceDir) + "/scripts/testnet.sh" : std::string();
}

std::string temporaryFile(const char* purpose)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp ? tmp : "/tmp") + "/quillmere-" + purpose + "-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0)
        throw std::runtime_error("cannot make a temporary file: " +
                                 std::string(std::strerror(errno)));
    close(fd);
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Starts command with stdin from a new pipe (its write end returned through input), stdout to
// outputPath and stderr the test's; the child dies with the test process.
pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            int* input, const std::string& outputPath)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    const int output = open(outputPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (output < 0) {
        const std::string reason = std::strerror(errno);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        throw std::runtime_error("cannot open " + outputPath + ": " + reason);
    }
    std::string failure;
    pid_t pid = -1;
    try {
        pid = spawnChild(command, environment, pipeEnds[0], output, STDERR_FILENO);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    close(pipeEnds[0]);
    close(output);
    if (pid < 0) {
        close(pipeEnds[1]);
        throw std::runtime_error(failure);
    }
    *input = pipeEnds[1];
    return pid;
}

// Runs the harness script to its end; the script's error output on failure, else empty.
std::string runScript(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command = {"/bin/sh", "-c",        "exec \"$@\" 2>&1",
                                        "sh",      "/bin/bash", scriptPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::string messages = temporaryFile("testnet");
    int input;
    pid_t pid = spawn(command, environmentWith({}), &input, messages);
    HostProcess script(pid, input, messages);
    int status = script.wait(60000);
    if (status == 0)
        return {};
    return script.output() + " (exit status " + std::to_string(status) + ")";
}

std::string uniqueNetworkName()
{
    static int made = 0;
    return "qm" + std::to_string(getpid()) + "n" + std::to_string(made++);
}

int openNamespace(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    return fd;
}

} // namespace

HostProcess::HostProcess(pid_t pid, int input, std::string outputPath)
    : processId(pid), inputPipe(input), outputFile(std::move(outputPath))
{
}

HostProcess::HostProcess(HostProcess&& other) noexcept
    : processId(other.processId), inputPipe(other.inputPipe),
      outputFile(std::move(other.outputFile)), exitStatus(other.exitStatus)
{
    other.processId = -1;
    other.inputPipe = -1;
    other.outputFile.clear();
}

HostProcess::~HostProcess()
{
    kill();
    if (inputPipe >= 0)
        close(inputPipe);
    if (!outputFile.empty())
        std::remove(outputFile.c_str());
}

std::string HostProcess::output() const
{
    return readFile(outputFile);
}

bool HostProcess::waitForOutput(const std::string& text, int timeoutMs)
{
    bool shown = false;
    waitFor(
        [&] {
            bool ended = wait(0) != -1;
            shown = output().find(text) != std::string::npos;
            return shown || ended;
        },
        std::chrono::milliseconds(timeoutMs), POLL_INTERVAL);
    return shown;
}

void HostProcess::writeLine(const std::string& line)
{
    std::string text = line + "\n";
    signal(SIGPIPE, SIG_IGN);
    if (write(inputPipe, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot write to process " + std::to_string(processId));
}

int HostProcess::wait(int timeoutMs)
{
    auto reaped = [this] {
        if (exitStatus != -1 || processId <= 0)
            return true;
        int status;
        if (waitpid(processId, &status, WNOHANG) != processId)
            return false;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    };
    waitFor(reaped, std::chrono::milliseconds(timeoutMs), POLL_INTERVAL);
    return exitStatus;
}

void HostProcess::kill()
{
    if (processId <= 0 || exitStatus != -1)
        return;
    ::kill(processId, SIGKILL);
    int status;
    waitpid(processId, &status, 0);
    exitStatus = 128 + SIGKILL;
}

HostProcess startProcess(const std::vector<std::string>& command,
                         const std::vector<std::string>& environment)
{
    std::string outputPath = temporaryFile("process-output");
    int input;
    pid_t pid = spawn(command, environmentWith(environment), &input, outputPath);
    return HostProcess(pid, input, outputPath);
}

TestNetwork::TestNetwork(const std::vector<TestHost>& hosts)
    : networkName(uniqueNetworkName()), hostList(hosts)
{
    if (geteuid() != 0) {
        skip = "needs root to make network namespaces for a test network";
        return;
    }
    if (scriptPath().empty()) {
        skip = "QUILLMERE_SOURCE_DIR is not set: run the tests through ctest";
        return;
    }
    std::vector<std::string> arguments = {"up", networkName};
    for (const TestHost& host : hosts)
        arguments.push_back(host.name + ":" + host.networks);
    std::string errors = runScript(arguments);
    if (!errors.empty()) {
        skip = "could not make a test network: " + errors;
        return;
    }
    ownNetworkNamespace = openNamespace("/proc/thread-self/ns/net");
    ownUtsNamespace = openNamespace("/proc/thread-self/ns/uts");
}

TestNetwork::~TestNetwork()
{
    if (ownNetworkNamespace < 0)
        return;
    leave();
    close(ownNetworkNamespace);
    close(ownUtsNamespace);
    runScript({"down", networkName});
}

std::string TestNetwork::address(int host, int network)
{
    return "198." + std::to_string(17 + network) + ".0." + std::to_string(host);
}

void TestNetwork::enter(int host)
{
    int hostNamespace = openNamespace("/run/netns/" + networkName + "-" + std::to_string(host));
    int entered = setns(hostNamespace, CLONE_NEWNET);
    std::string failure =
        entered == 0 ? takeHostName(hostList.at(host - 1).name) : std::string(std::strerror(errno));
    close(hostNamespace);
    if (!failure.empty())
        throw std::runtime_error("cannot enter host " + std::to_string(host) + ": " + failure);
}

void TestNetwork::leave()
{
    if (setns(ownNetworkNamespace, CLONE_NEWNET) != 0 || setns(ownUtsNamespace, CLONE_NEWUTS) != 0)
        throw std::runtime_error("cannot return to the test's namespaces: " +
                                 std::string(std::strerror(errno)));
}

HostProcess TestNetwork::start(int host, const std::vector<std::string>& command,
                               const std::vector<std::string>& environment)
{
    std::vector<std::string> fullCommand = {"/bin/bash", scriptPath(), "run", networkName,
                                            std::to_string(host)};
    fullCommand.insert(fullCommand.end(), command.begin(), command.end());
    return startProcess(fullCommand, environment);
}

int TestNetwork::run(int host, const std::vector<std::string>& command)
{
    return start(host, command).wait(60000);
}
