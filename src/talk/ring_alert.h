// What a rung host does: a sound, a flashing of the ringer's entry, and the hosts window shown.
#pragma once

#include "platform/win_types.h"

void ringAlert(const char* name);
DWORD WINAPI ringBeepThread(LPVOID unused);
DWORD WINAPI ringFlashThread(LPVOID nameCopy);
