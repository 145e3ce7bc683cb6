// Resources as data: the menus, dialog templates and icons that a module carries, found by
// number through its instance handle.
#pragma once

#include "platform/win_types.h"

struct MenuTemplate;

struct MenuItemTemplate {
    const char* text;          // null for a separator
    UINT id;                   // command identifier; unused for popups and separators
    UINT flags;                // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED
    const MenuTemplate* popup; // the submenu of an MF_POPUP item
};

struct MenuTemplate {
    const MenuItemTemplate* items;
    int itemCount;
};

struct MenuResource {
    WORD id;
    MenuTemplate menu;
};

// Rectangles are in dialog units of the template's font.
struct DialogItemTemplate {
    const char* className; // "LISTBOX", "EDIT", "BUTTON", "STATIC", "SysListView32"
    const char* text;
    WORD id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

struct DialogTemplate {
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const char* className; // null: the standard dialog class
    const char* caption;
    WORD pointSize;
    const char* typeface;
    const DialogItemTemplate* items;
    int itemCount;
};

struct DialogResource {
    WORD id;
    const DialogTemplate* dialog;
};

// One image of an icon group: palette indices, one byte per pixel, rows top to bottom, and a
// 1-bit AND mask (set bits are transparent), each row padded to 32 bits as in an icon file.
struct IconImage {
    int width;
    int height;
    const DWORD* palette; // 0x00RRGGBB
    int paletteCount;
    const BYTE* pixels;
    const BYTE* andMask;
};

struct IconResource {
    WORD id;
    const IconImage* image;
};

// The name that assistive technology reads for a control of a dialog template, where the
// control's own text would not say what it is for (a list, an edit box, a one-letter button).
// A resource script has no place for these; a Windows build states them to the accessibility
// layer itself.
struct AccessibleNameResource {
    WORD dialog;
    int control;
    const char* name;
};

struct ModuleResources {
    const MenuResource* menus;
    int menuCount;
    const DialogResource* dialogs;
    int dialogCount;
    const IconResource* icons;
    int iconCount;
    const AccessibleNameResource* accessibleNames;
    int accessibleNameCount;
};

// The resources linked into the program; defined in res/.
extern const ModuleResources moduleResources;
