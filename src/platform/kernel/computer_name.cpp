#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/kernel.h"
#include "platform/kernel/ansi_text.h"

// The computer name is the host name up to its first dot, in the user's code page as the
// other "A" texts, cut to the 15 bytes a Windows computer name holds without splitting a
// character.
BOOL GetComputerNameA(LPSTR buffer, DWORD* size)
{
    char hostName[HOST_NAME_MAX + 1] = {};
    if (buffer == nullptr || size == nullptr || gethostname(hostName, sizeof(hostName) - 1) != 0)
        return FALSE;
    hostName[std::strcspn(hostName, ".")] = '\0';
    char name[MAX_COMPUTERNAME_LENGTH + 1];
    const auto length =
        static_cast<DWORD>(qStringToAnsi(ansiToQString(hostName), name, sizeof name));
    if (*size <= length) {
        *size = length + 1;
        return FALSE;
    }
    std::memcpy(buffer, name, length + 1);
    *size = length;
    return TRUE;
}
