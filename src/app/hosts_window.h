// The procedure of the "Hosts Window" class, through which every event enters after start-up.
#pragma once

#include <cstdint>

#include "hosts/host_name.h"
#include "platform/user_interface.h"

extern HMENU hostMenu;
extern UINT_PTR tickTimer;
extern HostName selectedHost;
// Ticks since start; hosts are stamped with it.
extern std::uint32_t tickCount;

LRESULT CALLBACK hostsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void applyHideSetting();
// Clears the hide setting and shows the hosts window without the keyboard, which stays where
// the user types, also in a chat window of this program.
void bringBackHostsWindow();
