// The user's mouse on the hosts list.
#pragma once

#include <string>

// A real click on the line of that name, with the cursor where the click is; the line must
// be listed once. From the driver.
void clickHostsListLine(const std::string& name);
