// Kernel services: computer name, local time and its formats, version, profile files,
// threads, sleep, the tick count, beep and string copy.
#pragma once

#include "platform/win_types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

constexpr DWORD DATE_LONGDATE = 0x00000002;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

constexpr DWORD MAX_COMPUTERNAME_LENGTH = 15;

using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID);

BOOL GetComputerNameA(LPSTR buffer, DWORD* size);

void GetLocalTime(SYSTEMTIME* time);
int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer,
                   int bufferSize);
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer,
                   int bufferSize);
BOOL GetVersionExA(OSVERSIONINFOA* info);

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

// A full path's attributes: INVALID_FILE_ATTRIBUTES when nothing is there.
DWORD GetFileAttributesA(LPCSTR fileName);

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, DWORD* threadId);
[[noreturn]] void ExitThread(DWORD exitCode);
void Sleep(DWORD milliseconds);
// Milliseconds since the machine started; wraps after 49.7 days.
DWORD GetTickCount();
BOOL Beep(DWORD frequency, DWORD durationMs);

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength);

// The program's main entry, which the process entry calls with the program's own resources.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);
