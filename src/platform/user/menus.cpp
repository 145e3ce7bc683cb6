/*
 * Menus live as lists of items in a process-wide handle table, and the menu calls of the Windows
 * API read and edit them there. A menu starts either empty or built recursively from a resource
 * template, and a submenu is an item that holds another menu's handle. Calls that address one item
 * go through a shared lookup, by position or by command. No call here draws anything: changes show
 * when a popup is next made from the items.
 */
#include "platform/user/menu_object.h"

#include <algorithm>
#include <memory>

#include "platform/kernel/handle_table.h"
#include "platform/user/resource_lookup.h"
#include "platform/user/window_text.h"

namespace {

// Only these bits are kept in an item's state; separator and popup are fields of their own, and
// MF_BYPOSITION merely steers the lookup.
constexpr UINT STATE_FLAGS = MF_GRAYED | MF_DISABLED | MF_CHECKED;
constexpr UINT NO_ITEM = static_cast<UINT>(-1);

HandleTable<Menu, HMENU>& menuTable()
{
    // Never destroyed, so menu calls made while static objects are being torn down still find the
    // table.
    static auto* table = new HandleTable<Menu, HMENU>;
    return *table;
}

HMENU addMenu()
{
    return menuTable().add(std::make_unique<Menu>());
}

// A null menu means nothing was found. The place holds only until the item list changes, since
// inserting shifts indexes and may move the items.
struct ItemPlace {
    Menu* menu = nullptr;
    std::size_t index = 0;
    MenuItem* item() const { return menu != nullptr ? &menu->items[index] : nullptr; }
};

// By command, the item is searched for in the submenus too, as Windows does.
ItemPlace findItemByCommand(Menu& menu, UINT id, int depth = 0)
{
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        MenuItem& item = menu.items[i];
        // Popup items and separators never match a command. The walk goes depth first, so with
        // duplicate ids the first one met in menu order wins.
        if (item.submenu == nullptr && !item.separator && item.id == id)
            return {&menu, i};
        Menu* submenu = findMenu(item.submenu);
        // A null handle and one whose menu is gone both end here, so the search simply moves on to
        // the next item.
        if (submenu == nullptr || depth >= MAX_MENU_DEPTH)
            continue;
        if (ItemPlace found = findItemByCommand(*submenu, id, depth + 1); found.menu != nullptr)
            return found;
    }
    return {};
}

ItemPlace findItem(HMENU handle, UINT item, UINT flags)
{
    Menu* menu = findMenu(handle);
    if (menu == nullptr)
        return {};
    // MF_BYCOMMAND is zero and can't be tested for; the missing MF_BYPOSITION bit selects the
    // search by command.
    if ((flags & MF_BYPOSITION) == 0)
        return findItemByCommand(*menu, item);
    if (item >= menu->items.size())
        return {};
    return {menu, item};
}

HMENU buildMenu(const MenuTemplate& menuTemplate)
{
    HMENU handle = addMenu();
    for (int i = 0; i < menuTemplate.itemCount; ++i) {
        const MenuItemTemplate& source = menuTemplate.items[i];
        MenuItem item;
        item.text = source.text != nullptr ? QByteArray(source.text) : QByteArray();
        item.id = source.id;
        item.state = source.flags & STATE_FLAGS;
        // A template item without text counts as a separator, unless it opens a popup, which the
        // next step puts right.
        item.separator = (source.flags & MF_SEPARATOR) != 0 || source.text == nullptr;
        if ((source.flags & MF_POPUP) && source.popup != nullptr) {
            item.separator = false;
            item.submenu = buildMenu(*source.popup);
        }
        // The menu is looked up again for each item, so no pointer into the table is held while
        // the recursion adds further menus.
        findMenu(handle)->items.push_back(item);
    }
    return handle;
}

const MenuTemplate* findMenuResource(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr)
        return nullptr;
    const MenuResource* found = findResource(instance->menus, instance->menuCount, name);
    return found != nullptr ? &found->menu : nullptr;
}

// The one argument is a submenu handle under MF_POPUP and a command id otherwise. The text is
// copied, so the caller may reuse its buffer.
MenuItem itemFromFlags(UINT flags, UINT_PTR idOrSubmenu, LPCSTR text)
{
    MenuItem item;
    item.state = flags & STATE_FLAGS;
    item.separator = (flags & MF_SEPARATOR) != 0;
    if (flags & MF_POPUP)
        item.submenu = reinterpret_cast<HMENU>(idOrSubmenu);
    else
        item.id = static_cast<UINT>(idOrSubmenu);
    if (!item.separator && text != nullptr)
        item.text = text;
    return item;
}

// The positions of a range given by commands are those of the two items in the menu itself.
bool rangeByPosition(const Menu& menu, UINT& first, UINT& last, UINT& check, UINT flags)
{
    // Rewrites the three values in place. With ids 10, 11, 12 at positions 2 to 4, the call (10,
    // 12, 11) becomes (2, 4, 3). A missing check item doesn't fail the call; it becomes NO_ITEM,
    // which matches no position.
    if (flags & MF_BYPOSITION)
        return true;
    auto positionOf = [&](UINT id) {
        for (std::size_t i = 0; i < menu.items.size(); ++i) {
            if (menu.items[i].submenu == nullptr && menu.items[i].id == id)
                return static_cast<UINT>(i);
        }
        return NO_ITEM;
    };
    first = positionOf(first);
    last = positionOf(last);
    check = positionOf(check);
    return first != NO_ITEM && last != NO_ITEM;
}

void destroyMenuTree(HMENU handle, int depth)
{
    // Taken out of the table before its submenus are visited, so a menu that contains itself isn't
    // found a second time. The local owner keeps the items alive through the loop.
    std::unique_ptr<Menu> menu = menuTable().remove(handle);
    if (menu == nullptr || depth > MAX_MENU_DEPTH)
        return;
    for (const MenuItem& item : menu->items)
        destroyMenuTree(item.submenu, depth + 1);
}

} // namespace

Menu* findMenu(HMENU handle)
{
    if (handle == nullptr)
        return nullptr;
    return menuTable().find(handle);
}

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name)
{
    const MenuTemplate* menuTemplate = findMenuResource(instance, name);
    return menuTemplate != nullptr ? buildMenu(*menuTemplate) : nullptr;
}

HMENU CreatePopupMenu()
{
    return addMenu();
}

HMENU GetSubMenu(HMENU menu, int position)
{
    // A negative position turns into a huge unsigned number, which the lookup rejects as past the
    // end.
    ItemPlace place = findItem(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return position >= 0 && place.menu != nullptr ? place.item()->submenu : nullptr;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubmenu, LPCSTR text)
{
    // Checked before anything changes, so a failed call leaves the menu as it was.
    if ((flags & MF_POPUP) && findMenu(reinterpret_cast<HMENU>(idOrSubmenu)) == nullptr)
        return FALSE;
    Menu* target = findMenu(menu);
    std::size_t index = 0;
    if (target == nullptr)
        return FALSE;
    if (flags & MF_BYPOSITION) {
        // A position past the end, -1 among them, appends.
        index = std::min<std::size_t>(position, target->items.size());
    } else {
        ItemPlace before = findItemByCommand(*target, position);
        if (before.menu == nullptr)
            return FALSE;
        // The named item may sit in a submenu; the new one then goes in front of it there, not
        // into the menu passed in.
        target = before.menu;
        index = before.index;
    }
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index),
                         itemFromFlags(flags, idOrSubmenu, text));
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    // The same argument carries the lookup mode and the new mark: MF_BYPOSITION | MF_CHECKED
    // checks the item at a position, and without MF_CHECKED the mark is cleared.
    MenuItem* found = findItem(menu, item, check).item();
    if (found == nullptr)
        return static_cast<DWORD>(-1);
    DWORD previous = found->state & MF_CHECKED;
    found->state = (found->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    Menu* found = findMenu(menu);
    if (found == nullptr || !rangeByPosition(*found, first, last, check, flags))
        return FALSE;
    bool marked = false;
    // Both ends belong to the range. The size test also stops a last position of 0xFFFFFFFF, where
    // the counter would otherwise wrap round and never end.
    for (UINT position = first; position <= last && position < found->items.size(); ++position) {
        MenuItem& item = found->items[position];
        if (position == check) {
            item.state |= MF_CHECKED;
            item.radio = true;
            marked = true;
        } else {
            item.state &= ~MF_CHECKED;
        }
    }
    // False when the check item lies outside the range, although the range has lost its marks by
    // then.
    return marked;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    MenuItem* found = findItem(menu, item, enable).item();
    if (found == nullptr)
        return -1;
    // Zero means the item was enabled, so a missing item is reported as -1 instead.
    UINT previous = found->state & (MF_GRAYED | MF_DISABLED);
    found->state =
        (found->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

int GetMenuItemCount(HMENU menu)
{
    Menu* found = findMenu(menu);
    return found != nullptr ? static_cast<int>(found->items.size()) : -1;
}

// A popup's state carries its submenu's item count in the high byte, as on Windows.
UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    MenuItem* found = findItem(menu, item, flags).item();
    if (found == nullptr)
        return NO_ITEM;
    UINT state = found->state;
    if (found->separator)
        state |= MF_SEPARATOR;
    // A grayed popup with three items gives 0x300 | MF_POPUP | MF_GRAYED = 0x311. A submenu that
    // no longer exists counts as 0, as its -1 would set all the high bits.
    if (found->submenu != nullptr)
        state |= MF_POPUP | (static_cast<UINT>(std::max(GetMenuItemCount(found->submenu), 0)) << 8);
    return state;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int bufferSize, UINT flags)
{
    MenuItem* found = findItem(menu, item, flags).item();
    if (found == nullptr)
        return 0;
    // Without a buffer the call only measures: the length excludes the terminating zero.
    if (buffer == nullptr)
        return static_cast<int>(found->text.size());
    return copyTextOut(found->text, buffer, bufferSize);
}

UINT GetMenuItemID(HMENU menu, int position)
{
    MenuItem* found = findItem(menu, static_cast<UINT>(position), MF_BYPOSITION).item();
    if (position < 0 || found == nullptr || found->submenu != nullptr)
        return NO_ITEM;
    // A separator answers 0, while popups and bad positions answer NO_ITEM.
    return found->separator ? 0 : found->id;
}

// The submenus inserted into a menu belong to it and go with it.
BOOL DestroyMenu(HMENU menu)
{
    if (findMenu(menu) == nullptr)
        return FALSE;
    destroyMenuTree(menu, 0);
    return TRUE;
}
