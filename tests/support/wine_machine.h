// One copy of the Windows build under Wine in a host of the test network, on the shared
// desktop: its own Wine prefix (a copy of the template), its own home, its host's name as its
// computer name. Its windows are read with the window probe, run in the same prefix.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/file_contents.h"
#include "support/test_network.h"
#include "support/wine_prefix.h"

struct ProbeAnswer {
    int status = -1; // 1: no window of that title
    std::vector<std::string> lines;
};

class WineMachine {
public:
    WineMachine(const WineTools& tools, std::string name, int host);
    ~WineMachine();
    WineMachine(const WineMachine&) = delete;
    WineMachine& operator=(const WineMachine&) = delete;

    const std::string& name() const { return name_; }
    const std::filesystem::path& prefix() const { return prefix_; }
    int host() const { return host_; }
    pid_t pid() const { return process_ ? process_->pid() : -1; }

    // Sets the display's resolution in the prefix's registry, as Windows' display settings do;
    // before the program starts.
    void setDpi(int dpi);
    void start(TestNetwork& network, const std::vector<std::string>& desktopEnvironment);
    // The exit status once the program has ended, waiting up to timeoutMs; else -1.
    int exitStatus(int timeoutMs) const { return process_ ? process_->wait(timeoutMs) : -1; }

    // The per-user preferences file (in the roaming application data folder) and the Windows
    // directory's file.
    std::filesystem::path userPreferencesFile() const;
    std::filesystem::path windowsPreferencesFile() const;

    // Starts another Windows program (its path and arguments) in the host and the prefix, once
    // the program runs.
    HostProcess startWindowsProgram(TestNetwork& network,
                                    const std::vector<std::string>& arguments) const;
    // Runs the window probe (see probe/window_probe.cpp) in the host, once the program runs.
    ProbeAnswer probe(TestNetwork& network, const std::vector<std::string>& arguments) const;

private:
    const WineTools& tools_;
    std::string name_;
    int host_;
    std::filesystem::path folder_;
    std::filesystem::path prefix_;
    std::filesystem::path home_;
    std::vector<std::string> environment_;
    mutable std::optional<HostProcess> process_;
};
