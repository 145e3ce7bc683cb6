// Stepping through "A" text by characters, which the code page makes one to four bytes long.
#include "platform/kernel/ansi_text.h"
#include "platform/user_interface.h"

LPSTR CharNextA(LPCSTR text)
{
    return const_cast<LPSTR>(text + ansiCharacterLength(text));
}
