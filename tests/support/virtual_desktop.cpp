#include "support/virtual_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "support/child_process.h"
#include "support/temporary_folder.h"

namespace {

// Xvfb picks a free display number itself and writes it to the descriptor once it accepts
// clients, so parallel tests never race for a number.
std::string readDisplayNumber(int descriptor)
{
    std::string number;
    pollfd waiting{descriptor, POLLIN, 0};
    char c = 0;
    while (poll(&waiting, 1, 10000) > 0 && read(descriptor, &c, 1) == 1 && c != '\n')
        number += c;
    return number;
}

}  // namespace

VirtualDesktop::VirtualDesktop(WindowManager windowManager)
    : folder_(makeTemporaryFolder("quillmere-desktop"))
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        failure_ = "cannot make a pipe";
        return;
    }
    displayPid_ = startProgram({"Xvfb", "-displayfd", std::to_string(pipeEnds[1]), "-screen", "0",
                                "1024x768x24", "-nolisten", "tcp"},
                               folder_ / "display.log", pipeEnds[1]);
    close(pipeEnds[1]);
    const std::string number = readDisplayNumber(pipeEnds[0]);
    close(pipeEnds[0]);
    if (number.empty()) {
        failure_ = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The window manager keeps its settings in the folder, not in the user's.
    setenv("HOME", folder_.c_str(), 1);
    if (windowManager == WindowManager::None)
        return;
    windowManagerPid_ = startProgram({"icewm"}, folder_ / "window-manager.log");
    const bool taskBarShown = waitFor([] {
        return commandOutput("xwininfo -root -tree 2>/dev/null").find("\"SystemTray\"") !=
               std::string::npos;
    });
    if (!taskBarShown)
        failure_ = "icewm did not show its task bar (is the icewm package installed?)";
}

VirtualDesktop::~VirtualDesktop()
{
    stopProgram(windowManagerPid_, SIGTERM);
    stopProgram(displayPid_, SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}
