// The platform identifier that GetVersionExA reports on Linux: Windows has none for Linux, and
// no Windows version ever reports this one. The host report names it "Linux"; the Windows
// build knows it too, having no stand-in of its own to say it.
#pragma once

#include "platform/win_types.h"

constexpr DWORD LINUX_PLATFORM_ID = 0x4C4E58;
