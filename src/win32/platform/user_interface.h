// On Windows the program's user-interface calls are Windows' own.
#pragma once

#include <windows.h>

// A dialog template has no place for the name that a screen reader reads for a control whose
// own text does not say what it is for. The dialogs made from the program's templates take
// those names from its table as they are created, as the Linux build's dialogs do.
HWND createNamedDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner,
                             DLGPROC dialogProc, LPARAM initParam);
#define CreateDialogParamA createNamedDialogParamA
