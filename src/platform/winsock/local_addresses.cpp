#include "platform/winsock/local_addresses.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <string>

namespace {

using InterfaceList = std::unique_ptr<ifaddrs, decltype(&freeifaddrs)>;

InterfaceList interfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        list = nullptr;
    return InterfaceList(list, &freeifaddrs);
}

bool isIPv4(const ifaddrs& entry)
{
    return entry.ifa_addr != nullptr && entry.ifa_addr->sa_family == AF_INET;
}

std::uint32_t addressOf(const ifaddrs& entry)
{
    return reinterpret_cast<const sockaddr_in*>(entry.ifa_addr)->sin_addr.s_addr;
}

const ifaddrs* entryHolding(const ifaddrs* list, std::uint32_t address)
{
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (isIPv4(*entry) && addressOf(*entry) == address)
            return entry;
    }
    return nullptr;
}

} // namespace

std::vector<std::uint32_t> localIPv4Addresses()
{
    std::vector<std::uint32_t> addresses;
    InterfaceList list = interfaces();
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (isIPv4(*entry) && (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK))
            addresses.push_back(addressOf(*entry));
    }
    return addresses;
}

unsigned interfaceIndexOf(std::uint32_t address)
{
    InterfaceList list = interfaces();
    const ifaddrs* entry = entryHolding(list.get(), address);
    if (entry == nullptr)
        return 0;
    // An address with a label ("eth0:1") belongs to the interface named before the colon.
    std::string name = entry->ifa_name;
    return if_nametoindex(name.substr(0, name.find(':')).c_str());
}

std::uint32_t subnetBroadcastOf(std::uint32_t address)
{
    InterfaceList list = interfaces();
    const ifaddrs* entry = entryHolding(list.get(), address);
    if (entry == nullptr || !(entry->ifa_flags & IFF_BROADCAST) || entry->ifa_netmask == nullptr ||
        entry->ifa_netmask->sa_family != AF_INET)
        return 0;
    // From the mask, as Windows takes it and as the kernel's broadcast route stands: an address
    // added without "brd" reports no broadcast address of its own.
    std::uint32_t mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr;
    // A /31 or /32 has no subnet broadcast address; that of a /0 is the limited one.
    std::uint32_t broadcast = address | ~mask;
    if ((ntohl(mask) & 0x3u) != 0 || broadcast == htonl(INADDR_BROADCAST))
        return 0;
    return broadcast;
}
