/*
 * Tells the user in a tray balloon when a presence came from an address that is not one of this
 * machine's. The name itself is not compared here: the caller does that first.
 */
#include "app/name_clash.h"

#include <cstdio>
#include <cstring>

#include "app/process_handles.h"
#include "app/tray_icon.h"
#include "net/network.h"
#include "platform/sockets.h"

namespace {

constexpr int NOTICE_SIZE = 256;

bool toldThisRun;

// Our own presence comes back from each of our addresses.
bool isOwnAddress(const char* address)
{
    for (int i = 0; i < network.addressCount; ++i) {
        if (std::strcmp(network.addresses[i], address) == 0)
            return true;
    }
    return false;
}

} // namespace

void noticeOwnNamePresence(std::uint32_t address)
{
    in_addr other;
    other.s_addr = address;
    // inet_ntoa reuses its buffer at the next call, so this text must be used up before then.
    const char* otherText = inet_ntoa(other);
    if (toldThisRun || isOwnAddress(otherText))
        return;
    // Set before the balloon is asked for, so a balloon that fails is not tried again.
    toldThisRun = true;
    char notice[NOTICE_SIZE];
    std::snprintf(notice, sizeof notice,
                  "Another machine at %s is also called %s. Other machines cannot tell the two "
                  "apart: their chats, rings and reports may reach either.",
                  otherText, network.localName());
    notifyIconBalloon(hostsWindow, TRAY_ICON_ID, "Quillmere II: name in use twice", notice);
}
