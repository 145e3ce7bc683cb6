#include <sys/stat.h>

#include "platform/kernel.h"

// Linux files have none of Windows' other attributes (hidden, system, archive) to report.
DWORD GetFileAttributesA(LPCSTR fileName)
{
    struct stat status { };
    if (fileName == nullptr || stat(fileName, &status) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}
