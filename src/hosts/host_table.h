// The directory of the hosts this instance has heard: name, address and last-seen tick.
#pragma once

#include <cstdint>

#include "hosts/host_name.h"

constexpr int MAX_HOSTS = 64;

struct HostEntry {
    HostName name;
    std::uint32_t address; // IPv4, network byte order
    std::uint32_t lastSeenTick;
};

class HostTable {
    HostEntry entries[MAX_HOSTS];
    std::int32_t entryCount;

public:
    // The callback may remove the entry it is given; the walk then stays at that index.
    using Callback = void (*)(const HostEntry& entry);

    HostTable();

    void clear();
    int count() const;
    int find(const char* name) const;
    bool contains(const char* name) const;
    void update(const char* name, std::uint32_t address, std::uint32_t tick);
    void addOrUpdate(const char* name, std::uint32_t address, std::uint32_t tick);
    void remove(const char* name);
    std::uint32_t addressOf(const char* name) const;
    // How many names the table holds at the address.
    int countAt(std::uint32_t address) const;
    void forEach(Callback callback);
};

// The one table of the process, emptied by its construction before the main entry runs.
extern HostTable hostTable;
