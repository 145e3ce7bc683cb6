// The two menus. Each holds one popup, the one the program shows; the popup's own label is
// never displayed.
#include <iterator>

#include "res/resource_ids.h"
#include "res/resource_tables.h"

namespace {

const MenuItemTemplate hostPopupItems[] = {
    {"Chat", IDM_CHAT, MF_STRING, nullptr},
    {"Ring", IDM_RING, MF_STRING, nullptr},
    {"Info", IDM_INFO, MF_STRING, nullptr},
};
const MenuTemplate hostPopup = {hostPopupItems, static_cast<int>(std::size(hostPopupItems))};
const MenuItemTemplate hostMenuItems[] = {{"Floating", 0, MF_POPUP, &hostPopup}};

// Start-up inserts the "Network Interface" submenu before "Save preferences".
const MenuItemTemplate trayPopupItems[] = {
    {"Play wave on ring", IDM_PLAY_WAVE, MF_STRING, nullptr},
    {"Hide hosts window", IDM_HIDE_HOSTS, MF_STRING, nullptr},
    {"Save preferences", IDM_SAVE_PREFS, MF_STRING, nullptr},
    {"About...", IDM_ABOUT, MF_STRING, nullptr},
    {nullptr, 0, MF_SEPARATOR, nullptr},
    {"Exit", IDM_EXIT, MF_STRING, nullptr},
};
const MenuTemplate trayPopup = {trayPopupItems, static_cast<int>(std::size(trayPopupItems))};
const MenuItemTemplate trayMenuItems[] = {{"Taskbar", 0, MF_POPUP, &trayPopup}};

} // namespace

const MenuResource menuResources[MENU_RESOURCE_COUNT] = {
    {IDR_HOST_MENU, {hostMenuItems, static_cast<int>(std::size(hostMenuItems))}},
    {IDR_TRAY_MENU, {trayMenuItems, static_cast<int>(std::size(trayMenuItems))}},
};
