// Makes the kernel refuse IPv4 UDP sockets to the calling thread and to every process it starts
// from then on, as on a machine without IPv4: socket(AF_INET, SOCK_DGRAM, ...) fails with
// EACCES. There is no way back; every test case runs in its own process. False when this
// machine's architecture is not one the filter knows.
#pragma once

bool refuseIPv4UdpSockets();
