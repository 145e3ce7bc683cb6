// The host report: since when this program runs and which system the machine runs.
#pragma once

#include <cstddef>

// Room for the report: at most 138 characters and the terminator.
constexpr std::size_t HOST_REPORT_SIZE = 139;

void writeOnSinceLine(char* place);
void writeOperatingSystemLine(char* place);
void buildHostReport(char* buffer);
