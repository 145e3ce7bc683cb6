#include "talk/ring_alert.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/hosts_window.h"
#include "app/preferences.h"
#include "app/process_handles.h"
#include "hosts/host_name.h"
#include "platform/kernel.h"
#include "platform/user_interface.h"
#include "res/resource_ids.h"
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

// One alert tells the user all that a ringer has to say: the rings that arrive while it runs
// add nothing. Alerts of different ringers run side by side, but only a few: a machine that
// rings under many names would otherwise start two threads per name and ring.
constexpr int MAX_RUNNING_RING_ALERTS = 4;

// A running alert: its ringer and how many of its threads have not yet told their end. Only
// the main thread reads or changes this table; the threads post their end to the hosts
// window.
struct RingAlertSlot {
    HostName ringer; // empty when the slot is free
    int threadsRunning;
};

RingAlertSlot runningAlerts[MAX_RUNNING_RING_ALERTS];

// What the flashing thread is given: its own copy of the ringer's name, since the one the
// dispatch hands over lives in the receive buffer, which the next datagram overwrites.
struct FlashOrder {
    int alert;
    HostName ringer;
};

int findRunningAlert(const char* name)
{
    for (int alert = 0; alert < MAX_RUNNING_RING_ALERTS; ++alert) {
        if (runningAlerts[alert].ringer[0] != '\0' &&
            std::strcmp(runningAlerts[alert].ringer, name) == 0)
            return alert;
    }
    return -1;
}

int findFreeAlert()
{
    for (int alert = 0; alert < MAX_RUNNING_RING_ALERTS; ++alert) {
        if (runningAlerts[alert].ringer[0] == '\0')
            return alert;
    }
    return -1;
}

// Nobody waits for a ring's threads: each ends by itself, so its handle is not kept.
bool startDetachedThread(LPTHREAD_START_ROUTINE start, LPVOID argument)
{
    DWORD threadId = 0;
    return CreateThread(nullptr, 0, start, argument, 0, &threadId) != nullptr;
}

bool startBeepThread(int alert)
{
    return startDetachedThread(ringBeepThread,
                               reinterpret_cast<LPVOID>(static_cast<INT_PTR>(alert)));
}

bool startFlashThread(int alert, const char* name)
{
    FlashOrder* order = new (std::nothrow) FlashOrder;
    if (order == nullptr)
        return false;
    order->alert = alert;
    lstrcpynA(order->ringer, name, sizeof order->ringer);
    if (startDetachedThread(ringFlashThread, order))
        return true;
    delete order;
    return false;
}

// The last thing an alert's thread does.
DWORD tellAlertEnded(int alert)
{
    PostMessageA(hostsWindow, WM_RING_ALERT_ENDED, static_cast<WPARAM>(alert), 0);
    return RING_THREAD_EXIT_CODE;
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
    if (findRunningAlert(name) != -1)
        return;
    int alert = findFreeAlert();
    if (alert == -1)
        return;

    int threads = 0;
    if (playWaveOnRing != 0)
        MessageBeep(MB_ICONEXCLAMATION);
    else
        threads += startBeepThread(alert) ? 1 : 0;
    threads += startFlashThread(alert, name) ? 1 : 0;
    // An alert whose threads could not start has nothing that would tell its end.
    if (threads > 0) {
        lstrcpynA(runningAlerts[alert].ringer, name, sizeof runningAlerts[alert].ringer);
        runningAlerts[alert].threadsRunning = threads;
    }
    bringBackHostsWindow();
    announceRinger(name);
}

// The threads' ends arrive in the main loop, after the alert they belong to was set up.
void ringAlertThreadEnded(WPARAM alert)
{
    if (alert >= MAX_RUNNING_RING_ALERTS)
        return;
    RingAlertSlot& slot = runningAlerts[alert];
    if (slot.threadsRunning > 0 && --slot.threadsRunning == 0)
        slot.ringer[0] = '\0';
}

DWORD WINAPI ringBeepThread(LPVOID alert)
{
    for (int beep = 0; beep < RING_BEEPS; ++beep) {
        Beep(RING_BEEP_FREQUENCY, RING_BEEP_MS);
        Sleep(RING_BEEP_PAUSE_MS);
    }
    return tellAlertEnded(static_cast<int>(reinterpret_cast<INT_PTR>(alert)));
}

// Runs beside the main thread and reaches the hosts list only by messages, which the main
// thread handles. Selections made this way notify nobody, so no host menu opens. The entry
// is looked up once: a refill meanwhile leaves the flashing at that index. A ringer who is
// not listed gets no flashing, but the alert still lasts its time, so that the rings it
// merges do not each start an alert of their own.
DWORD WINAPI ringFlashThread(LPVOID flashOrder)
{
    FlashOrder* order = static_cast<FlashOrder*>(flashOrder);
    const int alert = order->alert;
    LRESULT entry = SendMessageA(hostsListBox, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(order->ringer));
    delete order;
    if (entry == LB_ERR) {
        Sleep(RING_FLASHES * (RING_FLASH_ON_MS + RING_FLASH_OFF_MS));
        return tellAlertEnded(alert);
    }

    for (int flash = 0; flash < RING_FLASHES; ++flash) {
        selectHostsListEntry(entry);
        Sleep(RING_FLASH_ON_MS);
        selectHostsListEntry(-1);
        Sleep(RING_FLASH_OFF_MS);
    }
    return tellAlertEnded(alert);
}
