// The command line of the Linux program. The Windows program reads none; here a desktop
// program is expected to answer --help and --version and to refuse what it does not know.
#pragma once

// The exit status when the command line has been answered or refused, or -1 when the program
// is to start.
int answerCommandLine(int argc, char** argv);
