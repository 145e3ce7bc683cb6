// The last error of each thread, and the texts of the codes that the stand-in gives, worded as
// Microsoft's list of system error codes words them.
#include "platform/kernel/last_error.h"

#include <cerrno>
#include <cstring>

#include "platform/kernel.h"

namespace {

// Each thread has its own, starting at 0, so a failure in one thread never overwrites the code
// another is about to read.
thread_local DWORD lastError;

struct ErrorText {
    DWORD code;
    const char* text;
};

constexpr ErrorText ERROR_TEXTS[] = {
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
};

// Null for a code not in the table, which FormatMessageA reports as ERROR_MR_MID_NOT_FOUND.
const char* errorText(DWORD code)
{
    for (const ErrorText& entry : ERROR_TEXTS) {
        if (entry.code == code)
            return entry.text;
    }
    return nullptr;
}

} // namespace

// Several errno values share one code, so the errno cannot be had back from the result. A missing
// file gives ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
DWORD errorCodeForErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    // Whatever is not listed, such as EIO, counts as a failed write.
    default:
        return ERROR_WRITE_FAULT;
    }
}

BOOL failWithErrno()
{
    // errno must still be the failing call's own here, so a caller that cleans up first has to
    // save and restore it.
    SetLastError(errorCodeForErrno(errno));
    return FALSE;
}

DWORD GetLastError()
{
    return lastError;
}

void SetLastError(DWORD errorCode)
{
    lastError = errorCode;
}

// Gives the text's length without its terminator, or 0 with the last error set; success leaves the
// last error alone.
DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, LPSTR buffer, DWORD size,
                     va_list*)
{
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = errorText(messageId);
    if (text == nullptr) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // The 2 is for the line end: "Access is denied." has 17 characters, so length is 19 and the
    // buffer needs 20 bytes with the terminator.
    const std::size_t length = std::strlen(text) + 2;
    if (length + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text, length - 2);
    // The third byte is the literal's own terminator, which ends the text.
    std::memcpy(buffer + length - 2, "\r\n", 3);
    return static_cast<DWORD>(length);
}
