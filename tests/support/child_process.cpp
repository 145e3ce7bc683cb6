#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "support/waiting.h"

namespace {

constexpr std::chrono::seconds STOP_GRACE{10};
constexpr std::chrono::seconds COMMAND_LIMIT{30};
constexpr int EXEC_FAILED = 127;
constexpr char EXEC_FAILURE[] = "cannot run the program\n";

// Where the program of that name is: the name itself when it holds a slash, else the first
// executable of that name in a folder of PATH.
std::string programPath(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    throw std::runtime_error(name + " is not on PATH");
}

std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Opens a file for the child; -1, and the test failed with the reason, when it cannot.
int openForChild(const std::filesystem::path& file, int flags)
{
    const int descriptor = open(file.c_str(), flags | O_CLOEXEC, 0600);
    if (descriptor < 0)
        ADD_FAILURE() << "cannot open " << file << ": " << std::strerror(errno);
    return descriptor;
}

} // namespace

pid_t spawnChild(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, int input, int output, int error)
{
    const std::string path = programPath(command.at(0));
    std::vector<std::string> arguments = command;
    std::vector<std::string> variables = environment;
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(variables);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
    if (pid > 0)
        return pid;
    // From here on only system calls: see the header.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(EXEC_FAILED);
    if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
        dup2(error, STDERR_FILENO) < 0)
        _exit(EXEC_FAILED);
    // Sockets of the test must not stay open (and their ports held) in the child.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    execve(path.c_str(), argv.data(), envp.data());
    const ssize_t ignored = write(STDERR_FILENO, EXEC_FAILURE, sizeof EXEC_FAILURE - 1);
    (void)ignored;
    _exit(EXEC_FAILED);
}

std::vector<std::string> environmentWith(const std::vector<std::string>& additions)
{
    const auto sameName = [](const std::string& entry, const std::string& other) {
        const std::size_t equals = entry.find('=');
        return other.compare(0, equals + 1, entry, 0, equals + 1) == 0;
    };
    // An entry is kept unless one that follows it, or any addition, gives the same name.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    entries.insert(entries.end(), additions.begin(), additions.end());
    std::vector<std::string> result;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const auto later =
            std::find_if(entries.begin() + index + 1, entries.end(),
                         [&](const std::string& other) { return sameName(entries[index], other); });
        if (later == entries.end())
            result.push_back(entries[index]);
    }
    return result;
}

pid_t startProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                   const std::vector<std::string>& environment)
{
    const int input = openForChild("/dev/null", O_RDONLY);
    const int file = openForChild(output, O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = -1;
    if (input >= 0 && file >= 0) {
        try {
            pid = spawnChild(arguments, environmentWith(environment), input, file, file);
        } catch (const std::exception& failure) {
            // The callers say which package is missing.
            std::cerr << "cannot start " << arguments.at(0) << ": " << failure.what() << "\n";
        }
    }
    for (const int descriptor : {input, file})
        if (descriptor >= 0)
            close(descriptor);
    return pid;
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

int exitStatusWithin(pid_t child, std::chrono::milliseconds timeout)
{
    int status = 0;
    if (!waitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, timeout,
                 std::chrono::milliseconds(10))) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
