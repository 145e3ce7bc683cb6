// The Windows error code that stands for a Linux errno value, for the calls that fail on a
// system call and set the last error.
#pragma once

#include "platform/win_types.h"

DWORD errorCodeForErrno(int error);

// Sets the last error from errno and gives FALSE, for a failing call to return.
BOOL failWithErrno();
