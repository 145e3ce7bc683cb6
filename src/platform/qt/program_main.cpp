// The process entry. The program itself reads no command line and no environment: it gets
// its own resources as its instance and an empty command line, once the Linux entry has
// answered the options that a desktop program is expected to know.
#include "platform/kernel.h"
#include "platform/qt/command_line.h"
#include "platform/resources.h"
#include "platform/user_interface.h"

int main(int argc, char** argv)
{
    if (const int status = answerCommandLine(argc, argv); status >= 0)
        return status;
    char emptyCommandLine[] = "";
    return WinMain(&moduleResources, nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}
