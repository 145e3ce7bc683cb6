// One running copy of the built program in a host of the test network, on the virtual desktop,
// with a home, configuration and runtime folder of its own, as a user's session would give it.
#pragma once

#include "support/test_network.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What one machine of the simulated LAN runs.
struct MachinePlan {
    std::string name;
    // The bridges its host sits on: "1", "2" or "12" (see TestHost).
    std::string networks = "1";
    // Whether its user has saved the hosts window's place before: the preferences file then
    // holds it. Without one, the program starts with no preferences file at all.
    bool placed = true;
};

class ProgramInstance {
public:
    ProgramInstance(const MachinePlan& plan, int host);
    ~ProgramInstance();
    ProgramInstance(const ProgramInstance&) = delete;
    ProgramInstance& operator=(const ProgramInstance&) = delete;

    const std::string& name() const { return name_; }
    int host() const { return host_; }
    pid_t pid() const { return process_ ? process_->pid() : -1; }
    // The exit status once the program has ended, waiting up to timeoutMs; else -1.
    int exitStatus(int timeoutMs = 0) const { return process_ ? process_->wait(timeoutMs) : -1; }
    // Ends the program at once, as a machine that is switched off.
    void kill() { process_->kill(); }

    // Where the saved place puts the hosts window's outer corner: machines stand one below the
    // other at the right edge of the screen, so that their windows never cover each other.
    static int placeX();
    static int placeY(int host);

    void start(TestNetwork& network, const std::vector<std::string>& desktopEnvironment);

    std::filesystem::path preferencesFile() const;
    // The preferences file's contents, or "<missing>".
    std::string preferences() const;

private:
    void writePlacement() const;

    std::string name_;
    int host_;
    bool placed_;
    std::filesystem::path folder_;
    mutable std::optional<HostProcess> process_;
};
