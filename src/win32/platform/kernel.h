// On Windows the program's kernel services are Windows' own.
#pragma once

#include <windows.h>
