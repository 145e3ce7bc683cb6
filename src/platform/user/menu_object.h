// What a menu handle stands for: the items of a menu, kept as data; a popup menu is made from
// them each time it opens.
#pragma once

#include <QByteArray>
#include <vector>

#include "platform/user_interface.h"

struct MenuItem {
    QByteArray text;
    UINT id = 0;
    // MF_GRAYED, MF_DISABLED and MF_CHECKED.
    UINT state = 0;
    // A radio item shows its check as a bullet.
    bool radio = false;
    bool separator = false;
    HMENU submenu = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
};

// Walks through submenus stop this deep: a menu inserted into itself ends the walk, not the
// stack.
constexpr int MAX_MENU_DEPTH = 16;

// The menu of a handle, or null for a handle that names no menu (any more).
Menu* findMenu(HMENU handle);
