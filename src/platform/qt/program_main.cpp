// The process entry. The program reads no command line and no environment: it gets its own
// resources as its instance and an empty command line.
#include "platform/kernel.h"
#include "platform/resources.h"
#include "platform/user_interface.h"

int main()
{
    char emptyCommandLine[] = "";
    return WinMain(&moduleResources, nullptr, emptyCommandLine, SW_SHOWDEFAULT);
}
