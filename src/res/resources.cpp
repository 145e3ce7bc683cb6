// The program's resources: its two menus, four dialog templates and one icon.
#include "res/resource_tables.h"

const ModuleResources moduleResources = {
    menuResources,         MENU_RESOURCE_COUNT, dialogResources,
    DIALOG_RESOURCE_COUNT, iconResources,       ICON_RESOURCE_COUNT,
};
