// On Windows the notification-area icon is the shell's own.
#pragma once

#include <windows.h>

#include <shellapi.h>
