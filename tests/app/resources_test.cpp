#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/common_controls.h"
#include "platform/resources.h"
#include "platform/user/resource_lookup.h"
#include "res/resource_ids.h"

namespace {

const MenuTemplate* findMenu(int number)
{
    for (int i = 0; i < moduleResources.menuCount; ++i) {
        if (moduleResources.menus[i].id == number)
            return &moduleResources.menus[i].menu;
    }
    return nullptr;
}

const DialogTemplate* findDialog(int number)
{
    for (int i = 0; i < moduleResources.dialogCount; ++i) {
        if (moduleResources.dialogs[i].id == number)
            return moduleResources.dialogs[i].dialog;
    }
    return nullptr;
}

struct Entry {
    std::string text; // empty for a separator
    UINT id;

    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& entry, std::ostream* out)
{
    *out << '"' << entry.text << "\" " << entry.id;
}

// The popup that the program shows: the menu's submenu at position 0.
std::vector<Entry> popupEntries(int menuNumber)
{
    const MenuTemplate* menu = findMenu(menuNumber);
    if (menu == nullptr || menu->itemCount != 1 || menu->items[0].flags != MF_POPUP)
        return {};
    std::vector<Entry> entries;
    const MenuTemplate& popup = *menu->items[0].popup;
    for (int i = 0; i < popup.itemCount; ++i) {
        const MenuItemTemplate& item = popup.items[i];
        EXPECT_EQ(item.flags & (MF_GRAYED | MF_CHECKED), 0u) << "items start enabled and unmarked";
        entries.push_back(item.flags == MF_SEPARATOR ? Entry{"", 0} : Entry{item.text, item.id});
    }
    return entries;
}

TEST(Resources, MenusHoldTheirPopupsItems)
{
    EXPECT_EQ(popupEntries(IDR_HOST_MENU),
              (std::vector<Entry>{{"Chat", 51948}, {"Ring", 51683}, {"Info", 51685}}));
    // The "Network Interface" submenu goes in at position 2, before "Save preferences".
    EXPECT_EQ(popupEntries(IDR_TRAY_MENU),
              (std::vector<Entry>{{"Play wave on ring", 300},
                                  {"Hide hosts window", 303},
                                  {"Save preferences", 301},
                                  {"About...", 51682},
                                  {"", 0},
                                  {"Exit", 302}}));
}

struct Control {
    std::string className;
    std::string text;
    int id;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;

    bool operator==(const Control&) const = default;
};

void PrintTo(const Control& control, std::ostream* out)
{
    *out << control.className << " \"" << control.text << "\" " << control.id;
}

struct DialogExpectation {
    int number;
    DWORD style;
    DWORD exStyle;
    short cx, cy;
    const char* className;
    const char* caption;
    WORD pointSize;
    std::vector<Control> controls; // in tab order
};

constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

TEST(Resources, DialogTemplatesHaveTheirStylesSizesFontsAndControlsInTabOrder)
{
    const DialogExpectation expectations[] = {
        {1,
         WS_POPUP | WS_CAPTION | DS_SETFONT | DS_3DLOOK,
         WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
         64,
         0,
         "Hosts Window",
         "Net Hosts",
         8,
         {{"LISTBOX", "", 101, CHILD | WS_BORDER | WS_TABSTOP | LBS_NOTIFY | LBS_SORT,
           WS_EX_STATICEDGE, 0, 0, 64, 0}}},
        // The chat and info windows are shown by whoever opens them, without the keyboard
        // when the network opened them, so their templates are not WS_VISIBLE.
        {2,
         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_3DLOOK,
         0,
         227,
         97,
         nullptr,
         "",
         8,
         {{"EDIT", "", 102, CHILD | WS_BORDER | WS_TABSTOP | ES_LEFT, 0, 32, 80, 192, 12},
          {"BUTTON", "S", 1, CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON | BS_CENTER, 0, 18, 80, 12, 12},
          {"BUTTON", "R", 100, CHILD | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER, 0, 4, 80, 12, 12},
          {"LISTBOX", "ListBox1", 101,
           CHILD | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOSEL | LBS_NOTIFY, 0, 4, 2, 220,
           82}}},
        {3,
         WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
         WS_EX_DLGMODALFRAME,
         194,
         95,
         nullptr,
         "Host Info",
         7,
         {{"SysListView32", "ListView1", 101, CHILD | WS_BORDER | LVS_LIST | LVS_NOCOLUMNHEADER, 0,
           4, 4, 184, 84}}},
        {4,
         WS_POPUP | WS_VISIBLE | WS_BORDER | DS_CENTER | DS_MODALFRAME | DS_SETFONT | DS_3DLOOK,
         WS_EX_DLGMODALFRAME | WS_EX_TOPMOST,
         137,
         54,
         nullptr,
         "",
         8,
         {{"STATIC", "INFO", 598, CHILD | SS_CENTER, 0, 4, 4, 128, 32},
          {"STATIC", "STATUS", 254, CHILD | SS_RIGHT, 0, 4, 40, 128, 10}}},
    };
    for (const DialogExpectation& expected : expectations) {
        SCOPED_TRACE(expected.number);
        const DialogTemplate* dialog = findDialog(expected.number);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->style, expected.style);
        EXPECT_EQ(dialog->exStyle, expected.exStyle);
        EXPECT_EQ(dialog->x, 0);
        EXPECT_EQ(dialog->y, 0);
        EXPECT_EQ(dialog->cx, expected.cx);
        EXPECT_EQ(dialog->cy, expected.cy);
        EXPECT_STREQ(dialog->className, expected.className);
        EXPECT_STREQ(dialog->caption, expected.caption);
        EXPECT_EQ(dialog->pointSize, expected.pointSize);
        EXPECT_STREQ(dialog->typeface, "Tahoma");
        std::vector<Control> controls;
        for (int i = 0; i < dialog->itemCount; ++i) {
            const DialogItemTemplate& item = dialog->items[i];
            controls.push_back({item.className, item.text, item.id, item.style, item.exStyle,
                                item.x, item.y, item.cx, item.cy});
        }
        EXPECT_EQ(controls, expected.controls);
    }
}

// Icon files keep masked pixels black; every pixel is either masked or drawn.
TEST(Resources, IconIs16By16With256ColoursAndAMask)
{
    ASSERT_EQ(moduleResources.iconCount, 1);
    EXPECT_EQ(moduleResources.icons[0].id, IDI_APP_ICON);
    const IconImage& icon = *moduleResources.icons[0].image;
    ASSERT_EQ(icon.width, 16);
    ASSERT_EQ(icon.height, 16);
    EXPECT_EQ(icon.paletteCount, 256);
    int transparent = 0;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const bool masked = (icon.andMask[row * 4 + column / 8] & (0x80 >> (column % 8))) != 0;
            const DWORD color = icon.palette[icon.pixels[row * 16 + column]];
            EXPECT_TRUE(!masked || color == 0) << row << ", " << column;
            transparent += masked;
        }
    }
    EXPECT_GT(transparent, 0);
    EXPECT_LT(transparent, 128) << "mostly drawn";
    EXPECT_TRUE(icon.andMask[0] & 0x80) << "corners are transparent";
}

TEST(Resources, NumberedNamesFindTheResources)
{
    EXPECT_EQ(resourceNumber("#3"), IDD_INFO_WINDOW);
    EXPECT_NE(findDialog(resourceNumber("#1")), nullptr);
    EXPECT_NE(findMenu(resourceNumber(MAKEINTRESOURCEA(IDR_TRAY_MENU))), nullptr);
}

} // namespace
