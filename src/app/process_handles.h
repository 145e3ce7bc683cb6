// The process-wide handles and values that start-up sets and the rest of the program reads.
#pragma once

#include "platform/kernel.h"
#include "platform/user_interface.h"

extern HINSTANCE appInstance;
extern SYSTEMTIME startTime;
extern HWND ownerWindow;
extern HWND hostsWindow;
extern HWND hostsListBox;
