#include "support/display_numbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "support/child_process.h"
#include "support/waiting.h"

namespace {

constexpr const char* CHOICE_LOCK = "/tmp/quillmere-test-displays.lock";
constexpr std::chrono::seconds START_WAIT{15};
constexpr int START_ATTEMPTS = 3;

// The process named in the number's lock file, or 0. A server that was killed leaves its
// lock behind; the next server on the number replaces it.
pid_t lockHolder(int number)
{
    std::ifstream file(displayLockFile(number));
    pid_t pid = 0;
    file >> pid;
    return file ? pid : 0;
}

// Whether the process runs: it exists and has not ended (a child that ended stays until it
// is reaped).
bool running(pid_t pid)
{
    if (pid <= 0)
        return false;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string status((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    // The state follows the command name, which is in parentheses and may hold any character.
    const std::size_t nameEnd = status.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < status.size() &&
        status[nameEnd + 2] != 'Z';
}

// Whether a server accepts clients on the number's socket file, through which clients in any
// network namespace reach it.
bool accepting(int number)
{
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = displaySocketFile(number);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const bool connected =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return connected;
}

// Whether a socket of this network namespace is bound to the number's name, in the file system
// or as an abstract socket: a server may hold its number by that alone, without a lock file
// (one started with -displayfd) or with its socket file removed by another.
bool boundHere(int number)
{
    std::ifstream sockets("/proc/net/unix");
    const std::string path = displaySocketFile(number);
    for (std::string line; std::getline(sockets, line);) {
        const std::size_t name = line.rfind(' ');
        if (name == std::string::npos)
            continue;
        const std::string bound = line.substr(name + 1);
        if (bound == path || bound == "@" + path)
            return true;
    }
    return false;
}

// A number is free only when nothing holds it in any of the ways a server can: its lock file
// naming a process that runs, a socket file that accepts clients (a server in another
// namespace, whose process this one may not see), a socket bound here.
bool held(int number)
{
    return running(lockHolder(number)) || accepting(number) || boundHere(number);
}

} // namespace

std::filesystem::path displayLockFile(int number)
{
    return "/tmp/.X" + std::to_string(number) + "-lock";
}

std::filesystem::path displaySocketFile(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

namespace {

// Runs the action while no other test process chooses or frees a number.
template <typename Action>
void whileChoosing(Action action)
{
    const int choice = open(CHOICE_LOCK, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (choice < 0 || flock(choice, LOCK_EX) != 0) {
        ADD_FAILURE() << "cannot lock " << CHOICE_LOCK << ": " << std::strerror(errno);
        if (choice >= 0)
            close(choice);
        return;
    }
    action();
    close(choice);
}

} // namespace

int startOnFreeDisplay(int first, int count, const std::function<pid_t(int number)>& start)
{
    int chosen = -1;
    whileChoosing([&] {
        int failures = 0;
        for (int number = first; number < first + count; ++number) {
            if (held(number))
                continue;
            const pid_t server = start(number);
            if (server <= 0)
                return;
            const auto holds = [&] { return lockHolder(number) == server && accepting(number); };
            if (waitFor([&] { return holds() || !running(server); }, START_WAIT) && holds()) {
                chosen = number;
                return;
            }
            // A server that neither came up nor ended is the caller's to stop; one that ended
            // met a holder that no look above could see, and the next number is tried.
            if (running(server) || ++failures == START_ATTEMPTS)
                return;
        }
    });
    return chosen;
}

void freeDisplayFiles(int number, pid_t server)
{
    whileChoosing([&] {
        if (lockHolder(number) != server)
            return;
        std::error_code ignored;
        std::filesystem::remove(displaySocketFile(number), ignored);
        std::filesystem::remove(displayLockFile(number), ignored);
    });
}
