#include "support/virtual_display.h"

#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace {

pid_t spawnQuietly(const std::vector<std::string>& command, const std::string& display,
                   int outputDescriptor = -1)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(outputDescriptor >= 0 ? outputDescriptor : nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    std::vector<char*> arguments;
    for (const std::string& word : command)
        arguments.push_back(const_cast<char*>(word.c_str()));
    arguments.push_back(nullptr);
    execvp(arguments[0], arguments.data());
    _exit(127);
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}

VirtualDisplay::VirtualDisplay(bool withWindowManager)
{
    // Xvfb picks a free display number and writes it to the pipe once it accepts clients.
    int numberPipe[2];
    if (pipe(numberPipe) != 0) {
        skip = "no pipe for Xvfb";
        return;
    }
    serverPid = spawnQuietly({"Xvfb", "-displayfd", std::to_string(numberPipe[1]), "-screen", "0",
                              "1024x768x24", "-nolisten", "tcp"},
                             "", -1);
    close(numberPipe[1]);
    char number[16] = {};
    ssize_t length = read(numberPipe[0], number, sizeof(number) - 1);
    close(numberPipe[0]);
    if (length <= 0) {
        skip = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    displayName = ":" + std::string(number, static_cast<std::size_t>(length - 1));
    if (!withWindowManager)
        return;
    windowManagerPid = spawnQuietly({"icewm"}, displayName);
    for (int tries = 0; tries < 200 && run("xwininfo -root -tree").find("TrayPane") == std::string::npos; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (run("xwininfo -root -tree").find("TrayPane") == std::string::npos)
        skip = "icewm did not show its notification area";
}

VirtualDisplay::~VirtualDisplay()
{
    stop(windowManagerPid);
    stop(serverPid);
}

std::string VirtualDisplay::run(const std::string& command) const
{
    std::string full = "DISPLAY=" + displayName + " " + command + " 2>/dev/null";
    std::string output;
    FILE* pipe = popen(full.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> buffer;
    std::size_t count;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), count);
    pclose(pipe);
    return output;
}

std::vector<std::string> VirtualDisplay::windowsTitled(const std::string& title) const
{
    std::istringstream ids(run("xdotool search --name '^" + title + "$'"));
    std::vector<std::string> windows;
    for (std::string id; ids >> id;)
        windows.push_back(id);
    return windows;
}

// icewm embeds each icon's window in a window of its own: the line after the embedder's
// names the icon's.
std::vector<std::string> VirtualDisplay::trayIcons() const
{
    std::istringstream tree(run("xwininfo -root -tree"));
    std::vector<std::string> icons;
    bool afterEmbedder = false;
    for (std::string line; std::getline(tree, line);) {
        std::istringstream words(line);
        std::string id;
        words >> id;
        if (afterEmbedder && id.rfind("0x", 0) == 0)
            icons.push_back(id);
        if (id.rfind("0x", 0) == 0)
            afterEmbedder = line.find("\"YXTrayEmbedder\"") != std::string::npos;
    }
    return icons;
}
