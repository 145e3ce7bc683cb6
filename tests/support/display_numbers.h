// X display numbers for the tests' own X servers. An X server told to take a number that
// another one holds replaces that server's socket file before it finds the other's lock and
// gives up, and one left to choose its number (-displayfd) sees a server in another network
// namespace only by that file, which it replaces too: either way the other server's clients
// can no longer reach it. So the tests choose the numbers themselves, one at a time across
// every test process, each choice held until its server has locked its number.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>

// Runs start(number) for the lowest number from first on (at most count of them) that no
// running X server holds, and waits until the started process (start's result) holds it and
// accepts clients, or has ended; after a server that ended, the next free number is tried, a
// few times. The number, or -1 when none was free or no server came up. Servers started so must
// make a lock file: Xvfb makes none when given -displayfd.
int startOnFreeDisplay(int first, int count, const std::function<pid_t(int number)>& start);

// Removes the lock and socket file that a killed server left on its number, unless another
// server has taken the number since; under the same lock as the choice of numbers.
void freeDisplayFiles(int number, pid_t server);

// The files by which an X server holds its number.
std::filesystem::path displayLockFile(int number);
std::filesystem::path displaySocketFile(int number);
