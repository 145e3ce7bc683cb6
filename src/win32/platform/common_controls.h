// On Windows the list view is the common controls' own.
#pragma once

#include <windows.h>

#include <commctrl.h>
