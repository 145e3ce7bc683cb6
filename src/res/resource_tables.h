// The resource tables of this module, one file for each kind, gathered into its
// ModuleResources by resources.cpp. Their sizes are fixed here so that the gathering is
// constant data, ready before any code runs.
#pragma once

#include "platform/resources.h"

constexpr int MENU_RESOURCE_COUNT = 2;
constexpr int DIALOG_RESOURCE_COUNT = 4;
constexpr int ICON_RESOURCE_COUNT = 1;
constexpr int ACCESSIBLE_NAME_COUNT = 6;

extern const MenuResource menuResources[MENU_RESOURCE_COUNT];
extern const DialogResource dialogResources[DIALOG_RESOURCE_COUNT];
extern const IconResource iconResources[ICON_RESOURCE_COUNT];
extern const AccessibleNameResource accessibleNames[ACCESSIBLE_NAME_COUNT];
