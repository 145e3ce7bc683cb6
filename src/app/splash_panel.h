// The splash and About panel: shown at start-up and by About, gone on its second tick.
#pragma once

#include <cstdint>

#include "platform/user_interface.h"

constexpr int SPLASH_TEXT_SIZE = 256;

extern HWND splashPanel;
extern std::int32_t splashTickSeen;

void showSplash();
void setSplashStatus(const char* text);
void splashTick();
