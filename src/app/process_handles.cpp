/*
 * Defines the shared handles and start time, zero until start-up.
 */
#include "app/process_handles.h"

HINSTANCE appInstance;
SYSTEMTIME startTime;
HWND ownerWindow;
HWND hostsWindow;
HWND hostsListBox;
