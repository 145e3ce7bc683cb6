// What a rung host does: a sound, a flashing of the ringer's entry, and the hosts window shown.
// Rings of one ringer merge into the alert already running for it, and only a few alerts run
// at once.
#pragma once

#include "platform/win_types.h"

void ringAlert(const char* name);
// The hosts window's handling of WM_RING_ALERT_ENDED, which each thread of an alert posts as
// it ends; the alert is over once all of its threads have told their end.
void ringAlertThreadEnded(WPARAM alert);
DWORD WINAPI ringBeepThread(LPVOID alert);
DWORD WINAPI ringFlashThread(LPVOID flashOrder);
