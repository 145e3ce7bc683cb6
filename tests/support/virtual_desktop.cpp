#include "support/virtual_desktop.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/child_process.h"
#include "support/display_numbers.h"
#include "support/temporary_folder.h"

namespace {

// The lowest display numbers, which the desktops that tests share leave alone.
constexpr int DISPLAY_COUNT = 100;

} // namespace

VirtualDesktop::VirtualDesktop(WindowManager windowManager)
    : folder_(makeTemporaryFolder("quillmere-desktop"))
{
    const int number = startOnFreeDisplay(0, DISPLAY_COUNT, [&](int free) {
        displayPid_ = startProgram(
            {"Xvfb", ":" + std::to_string(free), "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
            folder_ / "display.log");
        return displayPid_;
    });
    if (number < 0) {
        failure_ = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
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

void VirtualDesktop::endDisplay()
{
    stopProgram(displayPid_, SIGKILL);
    displayPid_ = -1;
}

VirtualDesktop::~VirtualDesktop()
{
    stopProgram(windowManagerPid_, SIGTERM);
    stopProgram(displayPid_, SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}
