// The hosts list: the list box of the "Net Hosts" window, its sizing and the expiry sweep.
#pragma once

void placeHostsWindow();
void fitHostsWindow();
void refillHostsList();
void expireSilentHosts();
void getSelectedHostName();
