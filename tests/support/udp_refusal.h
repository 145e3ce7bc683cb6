// Makes the kernel refuse IPv4 UDP sockets to the calling thread and to every process it starts
// from then on, as on a machine without IPv4: socket(AF_INET, SOCK_DGRAM, ...) fails with
// EACCES. There is no way back; every test case runs in its own process. False when this
// machine's architecture is not one the filter knows.
#pragma once

bool refuseIPv4UdpSockets();

// Makes every send of the calling thread, and of the threads it starts from then on, fail
// with ENETUNREACH, as on a network that takes nothing: sendto, sendmsg and sendmmsg. Receiving
// goes on. Likewise for good; false for an architecture the filter does not know.
bool refuseSends();
