#include "net/datagram_dispatch.h"

#include <cstring>

#include "app/hosts_window.h"
#include "app/name_clash.h"
#include "hosts/host_name.h"
#include "hosts/host_table.h"
#include "hosts/hosts_list.h"
#include "net/network.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"
#include "talk/ring_alert.h"

char receiveBuffer[RECEIVE_BUFFER_SIZE];
std::uint32_t senderAddress;
std::int32_t receivedLength;
bool senderKnown;

namespace {

// A copy of the program announces one name, and two copies on one machine share theirs: an
// address that announces more names than this is one machine filling the table, which
// would keep every host that starts later out of the list.
constexpr int MAX_NAMES_PER_ADDRESS = 4;

// A datagram is taken in only when it holds a type byte and a sender name of 1 to 15
// characters with its 0x00, and leaves room in the buffer for the 0x00 placed behind it.
// Anything else, a failed read included, is dropped: nobody this program talks to sends it.
bool terminateReceivedDatagram()
{
    if (receivedLength < 2 || receivedLength >= RECEIVE_BUFFER_SIZE)
        return false;
    const char* name = receiveBuffer + 1;
    const void* nameEnd = std::memchr(name, '\0', static_cast<std::size_t>(receivedLength - 1));
    if (nameEnd == nullptr)
        return false;
    std::ptrdiff_t nameLength = static_cast<const char*>(nameEnd) - name;
    if (nameLength == 0 || nameLength > MAX_HOST_NAME_LENGTH)
        return false;
    receiveBuffer[receivedLength] = '\0';
    return true;
}

void takePresence(const char* sender)
{
    if (std::strcmp(sender, network.localName()) == 0)
        noticeOwnNamePresence(senderAddress);
    if (senderKnown) {
        hostTable.update(sender, senderAddress, tickCount);
        return;
    }
    if (hostTable.countAt(senderAddress) >= MAX_NAMES_PER_ADDRESS)
        return;
    int countBefore = hostTable.count();
    hostTable.addOrUpdate(sender, senderAddress, tickCount);
    // A full table takes no new name, and then nothing the list shows has changed: a refill
    // would only clear the user's selection, for every presence of a host that does not fit.
    if (hostTable.count() != countBefore)
        refillHostsList();
}

} // namespace

void dispatchDatagram()
{
    network.receive(&senderAddress, &receivedLength, receiveBuffer);
    if (!terminateReceivedDatagram())
        return;
    const char* sender = receiveBuffer + 1;
    const char* text = sender + std::strlen(sender) + 1;
    senderKnown = hostTable.contains(sender);

    switch (static_cast<unsigned char>(receiveBuffer[0])) {
    case DG_PRESENCE:
        takePresence(sender);
        break;
    case DG_CHAT:
        if (senderKnown && std::strcmp(sender, network.localName()) != 0)
            receiveChatLine(sender, text);
        break;
    case DG_RING:
        if (senderKnown)
            ringAlert(sender);
        break;
    case DG_INFO_REQUEST:
        if (senderKnown)
            answerInfoRequest(senderAddress);
        break;
    case DG_INFO_REPLY:
        if (senderKnown)
            receiveInfoReply(sender, text);
        break;
    default:
        break;
    }
}
