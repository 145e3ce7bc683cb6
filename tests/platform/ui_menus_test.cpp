#include "support/ui_fixture.h"

namespace ui_test {
namespace {

const MenuItemTemplate trayItems[] = {
    {"Play wave on ring", 300, 0, nullptr}, {"Hide hosts window", 303, 0, nullptr},
    {"Save preferences", 301, 0, nullptr},  {"About...", 51682, 0, nullptr},
    {nullptr, 0, MF_SEPARATOR, nullptr},    {"Exit", 302, 0, nullptr},
};
const MenuTemplate trayPopup = {trayItems, 6};
const MenuItemTemplate trayBar[] = {{"Taskbar", 0, MF_POPUP, &trayPopup}};
const MenuResource menus[] = {{2, {trayBar, 1}}};
const ModuleResources menuResources = {menus, 1, nullptr, 0, nullptr, 0, nullptr, 0};

class MenusTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        bar = LoadMenuA(&menuResources, MAKEINTRESOURCEA(2));
        tray = GetSubMenu(bar, 0);
        ASSERT_NE(tray, nullptr);
    }

    std::string text(HMENU menu, UINT position)
    {
        char buffer[64] = {};
        GetMenuStringA(menu, position, buffer, sizeof(buffer), MF_BYPOSITION);
        return buffer;
    }

    // The interface submenu as start-up builds it, third in the tray menu.
    HMENU insertInterfaces(int count)
    {
        HMENU interfaces = CreatePopupMenu();
        const char* addresses[] = {"198.18.0.1", "198.18.0.2", "10.0.0.7"};
        for (int i = 0; i < count; ++i)
            InsertMenuA(interfaces, i, MF_BYPOSITION | MF_STRING, 1000 + i, addresses[i]);
        InsertMenuA(tray, 2, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(interfaces),
                    "Network Interface");
        return interfaces;
    }

    HMENU bar = nullptr;
    HMENU tray = nullptr;
};

TEST_F(MenusTest, LoadedMenuHoldsItsPopupWithTheItemsInOrder)
{
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_NE(GetMenuState(bar, 0, MF_BYPOSITION) & MF_POPUP, 0u);
    ASSERT_EQ(GetMenuItemCount(tray), 6);
    EXPECT_EQ(text(tray, 3), "About...");
    EXPECT_EQ(GetMenuItemID(tray, 3), 51682u);
    EXPECT_EQ(GetMenuState(tray, 4, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(GetMenuItemID(tray, 5), 302u);
    for (int position = 0; position < 6; ++position)
        EXPECT_EQ(GetMenuState(tray, position, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), 0u);
}

TEST_F(MenusTest, SubmenuInsertedByPositionStandsThird)
{
    HMENU interfaces = insertInterfaces(3);

    ASSERT_EQ(GetMenuItemCount(tray), 7);
    EXPECT_EQ(text(tray, 2), "Network Interface");
    EXPECT_EQ(GetSubMenu(tray, 2), interfaces);
    EXPECT_EQ(GetMenuItemID(tray, 2), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuState(tray, 2, MF_BYPOSITION) >> 8, 3u) << "a popup's state counts its items";
    EXPECT_EQ(text(tray, 3), "Save preferences");
    EXPECT_EQ(GetMenuItemID(interfaces, 1), 1001u);
    EXPECT_EQ(text(interfaces, 2), "10.0.0.7");
}

TEST_F(MenusTest, CheckMarksByCommandReachIntoSubmenusAndReportThePreviousState)
{
    HMENU interfaces = insertInterfaces(2);

    EXPECT_EQ(CheckMenuItem(tray, 303, MF_BYCOMMAND | MF_CHECKED),
              static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(tray, 303, MF_BYCOMMAND | MF_UNCHECKED),
              static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(tray, 1001, MF_BYCOMMAND | MF_CHECKED),
              static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_NE(GetMenuState(interfaces, 1, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItem(tray, 4242, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
}

TEST_F(MenusTest, RadioMarkMovesWithinTheRange)
{
    HMENU interfaces = insertInterfaces(3);
    auto marked = [&] {
        std::vector<bool> marks;
        for (int position = 0; position < 3; ++position)
            marks.push_back((GetMenuState(interfaces, position, MF_BYPOSITION) & MF_CHECKED) != 0);
        return marks;
    };

    EXPECT_TRUE(CheckMenuRadioItem(interfaces, 0, 2, 0, MF_BYPOSITION));
    EXPECT_EQ(marked(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(CheckMenuRadioItem(interfaces, 0, 2, 1, MF_BYPOSITION));
    EXPECT_EQ(marked(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(CheckMenuRadioItem(interfaces, 1000, 1002, 1002, MF_BYCOMMAND));
    EXPECT_EQ(marked(), (std::vector<bool>{false, false, true}));
}

TEST_F(MenusTest, RadioMarkInAnEmptyMenuFindsNothing)
{
    HMENU interfaces = insertInterfaces(0);

    EXPECT_FALSE(CheckMenuRadioItem(interfaces, 0, static_cast<UINT>(-1), 0, MF_BYPOSITION));
    EXPECT_EQ(GetMenuItemCount(interfaces), 0);
}

TEST_F(MenusTest, EnableMenuItemGraysAndReportsThePreviousState)
{
    EXPECT_EQ(EnableMenuItem(tray, 51682, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_NE(GetMenuState(tray, 51682, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(EnableMenuItem(tray, 51682, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(GetMenuState(tray, 51682, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(EnableMenuItem(tray, 7, MF_BYCOMMAND | MF_GRAYED), -1);
}

TEST_F(MenusTest, DestroyingAMenuDestroysItsSubmenus)
{
    HMENU interfaces = insertInterfaces(2);

    EXPECT_TRUE(DestroyMenu(tray));
    EXPECT_EQ(GetMenuItemCount(tray), -1);
    EXPECT_EQ(GetMenuItemCount(interfaces), -1);
    EXPECT_FALSE(DestroyMenu(interfaces)) << "nothing destroys the submenu a second time";
    EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(MenusTest, InsertingAfterTheEndAppendsAndByCommandGoesBefore)
{
    HMENU extra = CreatePopupMenu();
    EXPECT_TRUE(InsertMenuA(extra, static_cast<UINT>(-1), MF_BYPOSITION | MF_STRING, 1, "one"));
    EXPECT_TRUE(InsertMenuA(extra, 9, MF_BYPOSITION | MF_STRING, 3, "three"));
    EXPECT_TRUE(InsertMenuA(extra, 3, MF_BYCOMMAND | MF_STRING, 2, "two"));
    EXPECT_FALSE(InsertMenuA(extra, 77, MF_BYCOMMAND | MF_STRING, 4, "four"));

    EXPECT_EQ(text(extra, 0), "one");
    EXPECT_EQ(text(extra, 1), "two");
    EXPECT_EQ(text(extra, 2), "three");
}

} // namespace
} // namespace ui_test
