// The hosts list: the list box of the "Net Hosts" window, its sizing and the expiry sweep.
#pragma once

#include "hosts/host_name.h"

void placeHostsWindow();
void fitHostsWindow();
void refillHostsList();
void expireSilentHosts();
// Copies the name on the list's selected line into name; false, leaving name as it was, when
// no line is selected (or the line is longer than a name).
bool getSelectedHostName(HostName& name);
// Gives the list a tooltip that says why it stays empty.
void setHostsListTip(const char* text);
