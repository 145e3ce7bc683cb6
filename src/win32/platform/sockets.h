// On Windows the program's socket calls are Windows Sockets 2, which keeps the 1.1 names it uses.
#pragma once

#include <winsock2.h>
