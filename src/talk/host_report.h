// The host report: since when this program runs and which system the machine runs.
#pragma once

void writeOnSinceLine(char* place);
void writeOperatingSystemLine(char* place);
void buildHostReport(char* buffer);
