// The launcher of the built program: one running copy of it in a host of a test network, with
// a home, a configuration and a runtime folder of its own, as a user's session would give it,
// and no session bus unless the test gives it one. Every test that runs the program as a
// process of its own starts it so.
//
//     ProgramInstance program("DESKHOST", 1);
//     program.start(net, desktop.clientEnvironment());
#pragma once

#include "support/test_network.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class ProgramInstance {
public:
    ProgramInstance(std::string name, int host);
    ~ProgramInstance();
    ProgramInstance(const ProgramInstance&) = delete;
    ProgramInstance& operator=(const ProgramInstance&) = delete;

    const std::string& name() const { return name_; }
    int host() const { return host_; }
    pid_t pid() const { return process_ ? process_->pid() : -1; }
    // What the program wrote to its standard output and error.
    std::string output() const { return process_ ? process_->output() : std::string(); }
    // The exit status once the program has ended, waiting up to timeoutMs; else -1.
    int exitStatus(int timeoutMs = 0) const { return process_ ? process_->wait(timeoutMs) : -1; }
    // Ends the program at once, as a machine that is switched off.
    void kill()
    {
        if (process_)
            process_->kill();
    }

    // Starts the program in its host, ending the one started before; environment: further
    // NAME=VALUE entries, such as the desktop's or a session bus address, which override the
    // instance's own; arguments: its command line.
    void start(TestNetwork& network, const std::vector<std::string>& environment = {},
               const std::vector<std::string>& arguments = {});

    std::filesystem::path preferencesFile() const;
    // The preferences file's contents, or "<missing>".
    std::string preferences() const;
    void writePreferences(const std::string& contents) const;

private:
    std::string name_;
    int host_;
    std::filesystem::path folder_;
    mutable std::optional<HostProcess> process_;
};
