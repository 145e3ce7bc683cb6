// The program's resources: its two menus, four dialog templates, one icon, and the names
// that assistive technology reads for the controls whose text does not say what they are.
#include "res/resource_tables.h"

const ModuleResources moduleResources = {
    menuResources, MENU_RESOURCE_COUNT, dialogResources, DIALOG_RESOURCE_COUNT,
    iconResources, ICON_RESOURCE_COUNT, accessibleNames, ACCESSIBLE_NAME_COUNT,
};
