// The four dialog templates. Sizes and rectangles are in dialog units of the template's font;
// controls stand in tab order.
#include <iterator>

#include "platform/common_controls.h"
#include "res/resource_ids.h"
#include "res/resource_tables.h"

namespace {

// No WS_VISIBLE and no system menu: start-up shows and hides it itself. The height 0 is set
// at run time to fit the hosts list.
const DialogItemTemplate hostsWindowItems[] = {
    {"LISTBOX", "", IDC_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_SORT, WS_EX_STATICEDGE, 0, 0,
     64, 0},
};
const DialogTemplate hostsWindow = {
    WS_POPUP | WS_CAPTION | DS_SETFONT | DS_3DLOOK,
    WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
    0,
    0,
    64,
    0,
    "Hosts Window",
    "Net Hosts",
    8,
    "Tahoma",
    hostsWindowItems,
    static_cast<int>(std::size(hostsWindowItems)),
};

// "S" is the default button, so Enter in the edit box sends the line. No WS_VISIBLE here nor in
// the info window: whoever opens one shows it, as the user or the network opened it.
const DialogItemTemplate chatWindowItems[] = {
    {"EDIT", "", IDC_CHAT_EDIT, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_LEFT, 0, 32, 80,
     192, 12},
    {"BUTTON", "S", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_CENTER, 0, 18,
     80, 12, 12},
    {"BUTTON", "R", IDC_RING_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER,
     0, 4, 80, 12, 12},
    {"LISTBOX", "ListBox1", IDC_LIST,
     WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOSEL | LBS_NOTIFY, 0, 4, 2,
     220, 82},
};
const DialogTemplate chatWindow = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_3DLOOK,
    0,
    0,
    0,
    227,
    97,
    nullptr,
    "",
    8,
    "Tahoma",
    chatWindowItems,
    static_cast<int>(std::size(chatWindowItems)),
};

const DialogItemTemplate infoWindowItems[] = {
    {WC_LISTVIEWA, "ListView1", IDC_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST | LVS_NOCOLUMNHEADER, 0, 4, 4, 184, 84},
};
const DialogTemplate infoWindow = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
    WS_EX_DLGMODALFRAME,
    0,
    0,
    194,
    95,
    nullptr,
    "Host Info",
    7,
    "Tahoma",
    infoWindowItems,
    static_cast<int>(std::size(infoWindowItems)),
};

// Captionless and centred on the screen. "INFO" and "STATUS" are overwritten as soon as the
// panel exists. Topmost, so that "About..." comes above every window of the program, the chat
// and info windows included, which the topmost hosts window owns and so are topmost too.
const DialogItemTemplate splashPanelItems[] = {
    {"STATIC", "INFO", IDC_SPLASH_INFO, WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 4, 4, 128, 32},
    {"STATIC", "STATUS", IDC_SPLASH_STATUS, WS_CHILD | WS_VISIBLE | SS_RIGHT, 0, 4, 40, 128, 10},
};
const DialogTemplate splashPanel = {
    WS_POPUP | WS_VISIBLE | WS_BORDER | DS_CENTER | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
    WS_EX_DLGMODALFRAME | WS_EX_TOPMOST,
    0,
    0,
    137,
    54,
    nullptr,
    "",
    8,
    "Tahoma",
    splashPanelItems,
    static_cast<int>(std::size(splashPanelItems)),
};

} // namespace

const DialogResource dialogResources[DIALOG_RESOURCE_COUNT] = {
    {IDD_HOSTS_WINDOW, &hostsWindow},
    {IDD_CHAT_WINDOW, &chatWindow},
    {IDD_INFO_WINDOW, &infoWindow},
    {IDD_SPLASH_PANEL, &splashPanel},
};
