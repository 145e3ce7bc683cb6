#include "platform/qt/command_line.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int USAGE_ERROR = 2;

constexpr char HELP_TEXT[] =
    "Usage: quillmere [--help | --version]\n"
    "Presence and messaging for the machines of one local network: lists the machines that\n"
    "run Quillmere in the \"Net Hosts\" window, from which you chat with, ring or ask for the\n"
    "report of any of them. The tray menu holds the settings and Exit. See quillmere(1).\n";

bool isOption(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "--version") == 0;
}

} // namespace

// Each option stands alone: the first argument that is not one, or any second argument, is
// the one refused.
int answerCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return -1;
    if (argc > 2 || !isOption(argv[1])) {
        const char* refused = isOption(argv[1]) ? argv[2] : argv[1];
        std::fprintf(stderr, "quillmere: unexpected argument \"%s\" (see quillmere --help)\n",
                     refused);
        return USAGE_ERROR;
    }
    if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(HELP_TEXT, stdout);
    else
        std::printf("quillmere %s\n", QUILLMERE_VERSION);
    return 0;
}
