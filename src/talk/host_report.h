// The host report: since when this program runs and which system the machine runs.
#pragma once

#include "platform/win_types.h"

// The platform identifier that our Linux build's version query reports: Windows has none for
// Linux, and no Windows version ever reports this one.
constexpr DWORD LINUX_PLATFORM_ID = 0x4C4E58;

void writeOnSinceLine(char* place);
void writeOperatingSystemLine(char* place);
void buildHostReport(char* buffer);
