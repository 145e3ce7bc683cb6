// The hosts list: the list box of the "Net Hosts" window, its sizing and the expiry sweep.
#pragma once

void placeHostsWindow();
void fitHostsWindow();
void refillHostsList();
void expireSilentHosts();
void getSelectedHostName();
// Gives the list a tooltip that says why it stays empty.
void setHostsListTip(const char* text);
