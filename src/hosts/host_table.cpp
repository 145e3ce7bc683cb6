#include "hosts/host_table.h"

#include <cstring>

// The one table is defined with the network endpoint (net/network.cpp), which the process frame
// constructs before it.

HostTable::HostTable()
{
    clear();
}

void HostTable::clear()
{
    entryCount = 0;
}

int HostTable::count() const
{
    return entryCount;
}

int HostTable::find(const char* name) const
{
    for (int index = 0; index < entryCount; ++index) {
        if (std::strcmp(entries[index].name, name) == 0)
            return index;
    }
    return -1;
}

bool HostTable::contains(const char* name) const
{
    return find(name) != -1;
}

void HostTable::update(const char* name, std::uint32_t address, std::uint32_t tick)
{
    int index = find(name);
    if (index == -1)
        return;
    entries[index].address = address;
    entries[index].lastSeenTick = tick;
}

void HostTable::addOrUpdate(const char* name, std::uint32_t address, std::uint32_t tick)
{
    if (contains(name)) {
        update(name, address, tick);
        return;
    }
    if (entryCount >= MAX_HOSTS)
        return;
    HostEntry& entry = entries[entryCount];
    // A name too long for the field is refused, not cut: a cut copy would never equal the name
    // that arrives, so every arrival would store it again.
    if (std::strlen(name) >= sizeof(entry.name))
        return;
    std::strcpy(entry.name, name);
    entry.address = address;
    entry.lastSeenTick = tick;
    ++entryCount;
}

void HostTable::remove(const char* name)
{
    // The name may be the field of the entry being removed: the lookup is complete before
    // anything moves.
    int index = find(name);
    if (index == -1)
        return;
    std::memmove(&entries[index], &entries[index + 1],
                 sizeof(HostEntry) * static_cast<std::size_t>(entryCount - index - 1));
    --entryCount;
}

std::uint32_t HostTable::addressOf(const char* name) const
{
    int index = find(name);
    return index == -1 ? 0xffffffffu : entries[index].address;
}

int HostTable::countAt(std::uint32_t address) const
{
    int names = 0;
    for (int index = 0; index < entryCount; ++index) {
        if (entries[index].address == address)
            ++names;
    }
    return names;
}

void HostTable::forEach(Callback callback)
{
    // The count is read anew before each visit: a callback that removes its entry leaves
    // the walk at the same index, which then holds the entry that followed.
    for (int index = 0; index < entryCount;) {
        int countBefore = entryCount;
        callback(entries[index]);
        if (entryCount == countBefore)
            ++index;
    }
}
