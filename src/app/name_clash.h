// Another machine on the network that announces our own name. Peers tell hosts apart by name
// alone, so its lines, rings and reports mix with ours at every peer; the user is told once
// per run, with its address, and everything else goes on as before.
#pragma once

#include <cstdint>

// A presence that carries the own name from the given address (network byte order).
void noticeOwnNamePresence(std::uint32_t address);
