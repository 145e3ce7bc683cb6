// On Windows the program's basic types and handles are Windows' own.
#pragma once

#include <windows.h>
