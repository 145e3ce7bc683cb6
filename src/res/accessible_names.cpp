// What a screen reader calls the controls whose own text does not say what they are: the
// lists and the edit box have none, and the chat window's buttons show one letter each.
#include "res/resource_ids.h"
#include "res/resource_tables.h"

const AccessibleNameResource accessibleNames[ACCESSIBLE_NAME_COUNT] = {
    {IDD_HOSTS_WINDOW, IDC_LIST, "Hosts"},       {IDD_CHAT_WINDOW, IDC_LIST, "Chat history"},
    {IDD_CHAT_WINDOW, IDC_CHAT_EDIT, "Message"}, {IDD_CHAT_WINDOW, IDOK, "Send"},
    {IDD_CHAT_WINDOW, IDC_RING_BUTTON, "Ring"},  {IDD_INFO_WINDOW, IDC_LIST, "Host report"},
};
