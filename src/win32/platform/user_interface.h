// On Windows the program's user-interface calls are Windows' own.
#pragma once

#include <windows.h>
