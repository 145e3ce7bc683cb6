// The command line of the Linux program. The Windows program reads none; here a desktop
// program is expected to answer --help and --version, to take the options that every Qt
// program takes (an X session manager restores a session with -session, a user may choose the
// display or the platform), and to refuse what it does not know.
#pragma once

#include <string>
#include <vector>

// The exit status when the command line has been answered or refused, or -1 when the program
// is to start with the Qt options it holds, which qtOptions() then gives.
int answerCommandLine(int argc, char** argv);

// The Qt options of the command line, each followed by its value where it takes one, in their
// order; empty until answerCommandLine has run.
const std::vector<std::string>& qtOptions();

// The value given with a Qt option that takes one, such as "-platform", or null.
const char* qtOptionValue(const char* option);
