// A computer name: at most 15 characters, NUL-terminated, in 16 bytes. Hosts are identified
// by name alone; names compare whole, byte for byte, case-sensitively.
#pragma once

constexpr int HOST_NAME_SIZE = 16;
constexpr int MAX_HOST_NAME_LENGTH = HOST_NAME_SIZE - 1;

using HostName = char[HOST_NAME_SIZE];
