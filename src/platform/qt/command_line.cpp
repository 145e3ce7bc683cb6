#include "platform/qt/command_line.h"

#include <cstdio>
#include <string_view>
#include <utility>

namespace {

constexpr int USAGE_ERROR = 2;

constexpr char HELP_TEXT[] =
    "Usage: quillmere [--help | --version] [Qt options]\n"
    "Presence and messaging for the machines of one local network: lists the machines that\n"
    "run Quillmere in the \"Net Hosts\" window, from which you chat with, ring or ask for the\n"
    "report of any of them. The tray menu holds the settings and Exit. The options of every\n"
    "Qt program, such as -display, -platform and -session, are taken. See quillmere(1).\n";

struct QtOption {
    const char* name;
    bool takesValue;
};

// The options that QGuiApplication and QApplication document for every program on Linux; Qt
// takes them from the arguments it is given and the program never looks at them.
constexpr QtOption QT_OPTIONS[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qwindowgeometry", true}, {"-qwindowicon", true},
    {"-qwindowtitle", true},    {"-session", true},
    {"-display", true},         {"-geometry", true},
    {"-style", true},           {"-stylesheet", true},
    {"-reverse", false},        {"-widgetcount", false},
};

// The forms that carry their value after an equals sign.
constexpr const char* QT_ATTACHED_OPTIONS[] = {"-style=", "-stylesheet=", "-qmljsdebugger="};

std::vector<std::string>& heldQtOptions()
{
    static std::vector<std::string> options;
    return options;
}

const QtOption* findQtOption(std::string_view argument)
{
    for (const QtOption& option : QT_OPTIONS) {
        if (argument == option.name)
            return &option;
    }
    return nullptr;
}

bool isAttachedQtOption(std::string_view argument)
{
    for (const char* prefix : QT_ATTACHED_OPTIONS) {
        if (argument.starts_with(prefix))
            return true;
    }
    return false;
}

enum class OwnOption { None, Help, Version };

OwnOption ownOption(std::string_view argument)
{
    if (argument == "--help" || argument == "-h")
        return OwnOption::Help;
    if (argument == "--version")
        return OwnOption::Version;
    return OwnOption::None;
}

int refuse(const char* argument)
{
    std::fprintf(stderr, "quillmere: unexpected argument \"%s\" (see quillmere --help)\n",
                 argument);
    return USAGE_ERROR;
}

} // namespace

// Qt options may come in any number and order; of the program's own options there is at most
// one, and the first argument that is neither, or a second own option, is the one refused.
int answerCommandLine(int argc, char** argv)
{
    std::vector<std::string> options;
    OwnOption asked = OwnOption::None;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (const QtOption* option = findQtOption(argument)) {
            if (option->takesValue && i + 1 == argc) {
                std::fprintf(stderr, "quillmere: option \"%s\" needs a value\n", argv[i]);
                return USAGE_ERROR;
            }
            options.emplace_back(argument);
            if (option->takesValue)
                options.emplace_back(argv[++i]);
        } else if (isAttachedQtOption(argument)) {
            options.emplace_back(argument);
        } else if (const OwnOption own = ownOption(argument);
                   own != OwnOption::None && asked == OwnOption::None) {
            asked = own;
        } else {
            return refuse(argv[i]);
        }
    }
    if (asked == OwnOption::Help) {
        std::fputs(HELP_TEXT, stdout);
        return 0;
    }
    if (asked == OwnOption::Version) {
        std::printf("quillmere %s\n", QUILLMERE_VERSION);
        return 0;
    }
    heldQtOptions() = std::move(options);
    return -1;
}

const std::vector<std::string>& qtOptions()
{
    return heldQtOptions();
}

// A value may itself look like an option, so the list is walked option by option.
const char* qtOptionValue(const char* name)
{
    const std::vector<std::string>& options = heldQtOptions();
    const char* value = nullptr;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const QtOption* option = findQtOption(options[i]);
        if (option == nullptr || !option->takesValue)
            continue;
        if (options[i] == name)
            value = options[i + 1].c_str();
        ++i;
    }
    return value;
}
