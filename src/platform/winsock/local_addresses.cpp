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
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        if (!isIPv4(*entry) || addressOf(*entry) != address)
            continue;
        // An address with a label ("eth0:1") belongs to the interface named before the colon.
        std::string name = entry->ifa_name;
        return if_nametoindex(name.substr(0, name.find(':')).c_str());
    }
    return 0;
}
