#include "support/display_numbers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "support/child_process.h"

namespace {

constexpr const char* CHOICE_LOCK = "/tmp/quillmere-test-displays.lock";
constexpr std::chrono::seconds START_WAIT{15};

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

} // namespace

std::filesystem::path displayLockFile(int number)
{
    return "/tmp/.X" + std::to_string(number) + "-lock";
}

std::filesystem::path displaySocketFile(int number)
{
    return "/tmp/.X11-unix/X" + std::to_string(number);
}

int startOnFreeDisplay(int first, int count, const std::function<pid_t(int number)>& start)
{
    const int choice = open(CHOICE_LOCK, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (choice < 0 || flock(choice, LOCK_EX) != 0) {
        if (choice >= 0)
            close(choice);
        return -1;
    }
    int taken = -1;
    for (int number = first; number < first + count && taken < 0; ++number) {
        if (running(lockHolder(number)))
            continue;
        const pid_t server = start(number);
        const auto holds = [&] { return lockHolder(number) == server && accepting(number); };
        if (server > 0 && waitFor([&] { return holds() || !running(server); }, START_WAIT))
            taken = holds() ? number : -1;
        break;
    }
    close(choice);
    return taken;
}
