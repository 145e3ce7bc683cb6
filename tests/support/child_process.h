// Helper programs that tests start and stop themselves: sound servers, recorders, virtual
// displays. Each child dies with the test process, also when the test crashes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Starts a program (found on PATH) with its standard output and error going to a file; -1
// when it cannot start.
pid_t startProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output);

// Sends the signal and reaps the program, killing it when it has not ended within a few
// seconds; nothing for -1.
void stopProgram(pid_t pid, int signal);

bool hasExited(pid_t pid);

// The standard output of a shell command line, which is stopped after half a minute.
std::string commandOutput(const std::string& command);

// Whether the condition came true, looked at every 20 ms, within the timeout.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));
