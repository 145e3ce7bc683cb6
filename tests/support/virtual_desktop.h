// A desktop of the test's own: a virtual X display (Xvfb), normally with a window manager
// (icewm) whose task bar holds an XEmbed notification area. While the object lives, this
// process's Qt application, made after it, and the programs it starts run on that display.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

class VirtualDesktop {
public:
    enum class WindowManager { Icewm, None };

    explicit VirtualDesktop(WindowManager windowManager = WindowManager::Icewm);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop&) = delete;
    VirtualDesktop& operator=(const VirtualDesktop&) = delete;

    // Empty when the desktop runs; otherwise why it does not, for GTEST_SKIP.
    const std::string& failure() const { return failure_; }

private:
    std::filesystem::path folder_;
    pid_t displayPid_ = -1;
    pid_t windowManagerPid_ = -1;
    std::string failure_;
};
