// Helper programs that tests start and stop themselves: sound servers, recorders, X servers,
// the program under test. Each child dies with the test process, also when the test crashes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Starts command (its program found on PATH when the name has no slash) with the environment
// (NAME=VALUE entries, the whole of it) and the given descriptors as its standard input,
// output and error; no other descriptor of the test stays open in it. Everything the child
// needs is made before the fork, so that the child runs nothing but system calls until the
// program replaces it: a thread of the test holding a lock of the allocator at the fork would
// otherwise hang it. Throws when the program cannot be found or the fork fails.
pid_t spawnChild(const std::vector<std::string>& command,
                 const std::vector<std::string>& environment, int input, int output, int error);

// The test's environment with the given NAME=VALUE entries added or replacing its own; of
// entries of the same name, the last one counts.
std::vector<std::string> environmentWith(const std::vector<std::string>& additions);

// Starts a program (found on PATH) in the test's environment with the given NAME=VALUE entries,
// its standard output and error going to a file and its input from /dev/null; -1, and the
// test failed with the reason, when it cannot start.
pid_t startProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output,
                   const std::vector<std::string>& environment = {});

// Sends the signal and reaps the program, killing it when it has not ended within a few
// seconds; nothing for -1.
void stopProgram(pid_t pid, int signal);

bool hasExited(pid_t pid);

// The exit status of a child of the test (128 + N when signal N ended it), or -1 when it still
// runs after the timeout: it is then killed and reaped.
int exitStatusWithin(pid_t child, std::chrono::milliseconds timeout);

// The standard output of a shell command line, which is stopped after half a minute.
std::string commandOutput(const std::string& command);
