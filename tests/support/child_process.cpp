#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

namespace {

constexpr std::chrono::seconds STOP_GRACE{10};
constexpr std::chrono::seconds COMMAND_LIMIT{30};

} // namespace

pid_t startProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDOUT_FILENO);
    dup2(file, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void stopProgram(pid_t pid, int signal)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    // A helper that is too busy for the signal, or ignores it, must not hold the test until
    // ctest gives up on it.
    if (!waitFor([pid] { return hasExited(pid); }, STOP_GRACE))
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool hasExited(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == pid;
}

std::string commandOutput(const std::string& command)
{
    std::string quoted;
    for (const char c : command)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    // A client whose server stopped answering would otherwise wait for its reply forever.
    const std::string bounded =
        "timeout -k 2 " + std::to_string(COMMAND_LIMIT.count()) + " /bin/sh -c '" + quoted + "'";
    std::string output;
    FILE* pipe = popen(bounded.c_str(), "r");
    if (pipe == nullptr)
        return output;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        output += chunk;
    pclose(pipe);
    return output;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
