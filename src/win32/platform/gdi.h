// On Windows the program's one GDI call is Windows' own.
#pragma once

#include <windows.h>
