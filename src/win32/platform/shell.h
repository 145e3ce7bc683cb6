// On Windows the notification-area icon and the special folders are the shell's own.
#pragma once

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
