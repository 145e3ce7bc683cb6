#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "platform/linux_platform.h"

// The kernel's release numbers ("6.1.0-18-amd64" gives 6, 1 and 0) stand for the version; a
// number the release does not have reads as 0.
BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA))
        return FALSE;
    utsname system{};
    if (uname(&system) != 0)
        return FALSE;
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(system.release, "%u.%u.%u", &major, &minor, &patch);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = patch;
    info->dwPlatformId = LINUX_PLATFORM_ID;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}
