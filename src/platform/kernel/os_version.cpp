#include <sys/utsname.h>

#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "platform/linux_platform.h"

namespace {

struct KernelRelease {
    bool known;
    unsigned major, minor, patch;
};

// The kernel's release numbers ("6.1.0-18-amd64" gives 6, 1 and 0) stand for the version; a
// number the release does not have reads as 0.
KernelRelease readKernelRelease()
{
    utsname system{};
    if (uname(&system) != 0)
        return {false, 0, 0, 0};
    KernelRelease release{true, 0, 0, 0};
    std::sscanf(system.release, "%u.%u.%u", &release.major, &release.minor, &release.patch);
    return release;
}

} // namespace

// The running kernel's release cannot change, and every info request asks for it: it is read
// once.
BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA))
        return FALSE;
    static const KernelRelease release = readKernelRelease();
    if (!release.known)
        return FALSE;
    info->dwMajorVersion = release.major;
    info->dwMinorVersion = release.minor;
    info->dwBuildNumber = release.patch;
    info->dwPlatformId = LINUX_PLATFORM_ID;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}
