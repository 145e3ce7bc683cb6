#include "talk/ring_alert.h"

#include <cstdio>
#include <new>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "hosts/host_name.h"
#include "platform/kernel.h"
#include "platform/user_interface.h"
#include "talk/screen_reader_notice.h"

namespace {

constexpr int RING_BEEPS = 6;
constexpr DWORD RING_BEEP_FREQUENCY = 160;
constexpr DWORD RING_BEEP_MS = 100;
constexpr DWORD RING_BEEP_PAUSE_MS = 100;
constexpr int RING_FLASHES = 12;
constexpr DWORD RING_FLASH_ON_MS = 50;
constexpr DWORD RING_FLASH_OFF_MS = 50;
constexpr DWORD RING_THREAD_EXIT_CODE = 1;

// Nobody waits for a ring's threads: each ends by itself, so its handle is not kept.
bool startDetachedThread(LPTHREAD_START_ROUTINE start, LPVOID argument)
{
    DWORD threadId = 0;
    return CreateThread(nullptr, 0, start, argument, 0, &threadId) != nullptr;
}

// The flashing thread gets its own copy of the name: the one it was given lives in the
// receive buffer, which the next datagram overwrites.
void startFlashThread(const char* name)
{
    char* nameCopy = new (std::nothrow) char[sizeof(HostName)];
    if (nameCopy == nullptr)
        return;
    lstrcpynA(nameCopy, name, sizeof(HostName));
    if (!startDetachedThread(ringFlashThread, nameCopy))
        delete[] nameCopy;
}

void selectHostsListEntry(LRESULT index)
{
    SendMessageA(hostsListBox, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The ringer's line flashes for the eye; for the ear, a screen reader says who rings, also
// when the ringer's line is not in the list to flash.
void announceRinger(const char* name)
{
    char spoken[HOST_NAME_SIZE + sizeof " rings"];
    std::snprintf(spoken, sizeof spoken, "%s rings", name);
    tellScreenReader(spoken);
}

} // namespace

void ringAlert(const char* name)
{
    if (playWaveOnRing != 0)
        MessageBeep(MB_ICONEXCLAMATION);
    else
        startDetachedThread(ringBeepThread, nullptr);
    startFlashThread(name);
    hideHostsWindow = 0;
    applyHideSetting();
    announceRinger(name);
}

DWORD WINAPI ringBeepThread(LPVOID)
{
    for (int beep = 0; beep < RING_BEEPS; ++beep) {
        Beep(RING_BEEP_FREQUENCY, RING_BEEP_MS);
        Sleep(RING_BEEP_PAUSE_MS);
    }
    return RING_THREAD_EXIT_CODE;
}

// Runs beside the main thread and reaches the hosts list only by messages, which the main
// thread handles. Selections made this way notify nobody, so no host menu opens. The entry
// is looked up once: a refill meanwhile leaves the flashing at that index.
DWORD WINAPI ringFlashThread(LPVOID nameCopy)
{
    char* name = static_cast<char*>(nameCopy);
    LRESULT entry = SendMessageA(hostsListBox, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(name));
    delete[] name;
    if (entry == LB_ERR)
        return RING_THREAD_EXIT_CODE;

    for (int flash = 0; flash < RING_FLASHES; ++flash) {
        selectHostsListEntry(entry);
        Sleep(RING_FLASH_ON_MS);
        selectHostsListEntry(-1);
        Sleep(RING_FLASH_OFF_MS);
    }
    return RING_THREAD_EXIT_CODE;
}
