#include <QListWidget>
#include <algorithm>
#include <cstring>

#include "support/ui_fixture.h"

namespace ui_test {
namespace {

class ListBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window = openHostsLikeWindow();
        list = GetDlgItem(window, TEST_LIST);
        ASSERT_NE(list, nullptr);
        for (const char* name : {"delta", "alpha", "charlie", "bravo"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        showAllLines(4);
        received().clear();
    }

    void showAllLines(int lines)
    {
        RECT windowRect;
        RECT listRect;
        GetWindowRect(window, &windowRect);
        GetWindowRect(list, &listRect);
        int height = lines * lineHeight() + 6;
        MoveWindow(list, 0, 0, listRect.right - listRect.left, height, TRUE);
        MoveWindow(window, 50, 50, windowRect.right - windowRect.left,
                   height + GetSystemMetrics(SM_CYSMCAPTION) + 6, TRUE);
        ShowWindow(window, SW_SHOW);
        QApplication::processEvents();
    }

    int lineHeight() { return static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0)); }

    QListWidget* listWidget() { return static_cast<QListWidget*>(widgetOf(list)); }

    QPoint centreOfLine(int line)
    {
        return listWidget()->visualItemRect(listWidget()->item(line)).center();
    }

    std::vector<Received> selectionChanges()
    {
        std::vector<Received> changes;
        for (const Received& one : receivedOf(WM_COMMAND)) {
            if (one.window == window && commandId(one.wParam) == TEST_LIST &&
                notificationCode(one.wParam) == LBN_SELCHANGE)
                changes.push_back(one);
        }
        return changes;
    }

    std::string lineText(int line)
    {
        char text[64] = {};
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(text));
        return text;
    }

    HWND window = nullptr;
    HWND list = nullptr;
};

TEST_F(ListBoxTest, MouseClickOnALineTellsTheParent)
{
    QTest::mouseClick(listWidget()->viewport(), Qt::LeftButton, {}, centreOfLine(2));
    runQueued();

    ASSERT_EQ(selectionChanges().size(), 1u);
    EXPECT_EQ(selectionChanges()[0].lParam, reinterpret_cast<LPARAM>(list));
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(lineText(2), "charlie");
}

// Messages already queued when the user clicks, one of them emptying and refilling the list,
// run after the parent has read the selection that the click made.
TEST_F(ListBoxTest, ParentReadsTheClickedLineWhateverIsQueued)
{
    constexpr UINT WM_TEST_REFILL = WM_USER + 77;
    std::vector<LRESULT> selectedAtNotification;
    onReceived() = [&](const Received& one) {
        if (one.message == WM_TEST_REFILL) {
            SendMessageA(list, LB_RESETCONTENT, 0, 0);
            for (const char* name : {"delta", "alpha", "charlie", "bravo"})
                SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        if (one.message == WM_COMMAND && notificationCode(one.wParam) == LBN_SELCHANGE)
            selectedAtNotification.push_back(SendMessageA(list, LB_GETCURSEL, 0, 0));
    };
    PostMessageA(window, WM_TEST_REFILL, 0, 0);
    QTest::mouseClick(listWidget()->viewport(), Qt::LeftButton, {}, centreOfLine(2));
    runQueued();
    onReceived() = nullptr;

    EXPECT_EQ(selectedAtNotification, std::vector<LRESULT>{2});
}

TEST_F(ListBoxTest, ClickOnTheSelectedLineTellsTheParentAgain)
{
    QTest::mouseClick(listWidget()->viewport(), Qt::LeftButton, {}, centreOfLine(1));
    QTest::mouseClick(listWidget()->viewport(), Qt::LeftButton, {}, centreOfLine(1));
    runQueued();

    EXPECT_EQ(selectionChanges().size(), 2u);
}

TEST_F(ListBoxTest, RightClickAndClickBelowTheLinesLeaveTheSelection)
{
    SendMessageA(list, LB_SETCURSEL, 1, 0);
    QTest::mouseClick(listWidget()->viewport(), Qt::RightButton, {}, centreOfLine(3));
    runQueued();

    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(selectionChanges().empty());
}

TEST_F(ListBoxTest, ArrowKeyActsOnlyWhenTheLoopDispatchesIt)
{
    SendMessageA(list, LB_SETCURSEL, 0, 0);
    QTest::keyClick(listWidget(), Qt::Key_Down);

    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0) << "the key waits in the queue";
    runQueued();
    runQueued();

    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 1);
    ASSERT_EQ(selectionChanges().size(), 1u);
}

TEST_F(ListBoxTest, ProgramSelectionAndEmptyingTellNobody)
{
    SendMessageA(list, LB_SETCURSEL, 2, 0);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(list, LB_SETCURSEL, 3, 0);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    runQueued();

    EXPECT_TRUE(selectionChanges().empty());
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SetCurSelAnswersAsWindowsDoes)
{
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 9, 0), LB_ERR);
}

TEST_F(ListBoxTest, GetTextWithNothingSelectedLeavesTheBuffer)
{
    char buffer[16] = "previous";
    LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);

    EXPECT_EQ(selected, LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(selected),
                           reinterpret_cast<LPARAM>(buffer)),
              LB_ERR);
    EXPECT_STREQ(buffer, "previous");
}

TEST_F(ListBoxTest, GetTextGivesTheBytesThatWereAdded)
{
    // "J\xfcrgen" is Windows-1252, as a Windows peer sends it; it reads back unchanged.
    const char* names[] = {"J\xfcrgen", "Z\xc3\xbcrich"};
    for (const char* name : names)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    for (const char* name : names) {
        LRESULT line = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(name));
        ASSERT_NE(line, LB_ERR) << name;
        char text[16] = {};
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(line),
                               reinterpret_cast<LPARAM>(text)),
                  static_cast<LRESULT>(std::strlen(name)));
        EXPECT_STREQ(text, name);
    }
}

TEST_F(ListBoxTest, LinesGoToTheirSortedPlaceWithoutRegardToCase)
{
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    struct Case {
        const char* added;
        LRESULT place;
    };
    const Case cases[] = {{"Mike", 0},  {"alpha", 0},  {"ZULU", 2},
                          {"bravo", 1}, {"Bravo2", 2}, {"mike-2", 4}};
    for (const Case& one : cases)
        EXPECT_EQ(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(one.added)),
                  one.place)
            << one.added;

    std::vector<std::string> lines;
    for (int line = 0; line < SendMessageA(list, LB_GETCOUNT, 0, 0); ++line)
        lines.push_back(lineText(line));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"alpha", "bravo", "Bravo2", "Mike", "mike-2", "ZULU"}));
}

// Hyphens and apostrophes count only between names that are equal without them, the name
// without them first; every other symbol sorts before digits, and digits before letters. An
// accented letter sorts with its letter, after it only where the names are equal otherwise.
TEST_F(ListBoxTest, SortedLinesFollowWindowsWordSort)
{
    const std::vector<std::string> windowsOrders[] = {
        {"coo", "coop", "co-op", "coopa", "DESKTOP_Z", "DESKTOP1", "DESKTOPA", "desktopb",
         "DESKTOP-Z9", "DESKTOPZA", "oneil", "o'neil", "onex"},
        {"a b", "a!", "a10", "a9", "a-b", "arbeit", "\xC4rger", "arm", "eclair",
         "\xE9"
         "clair",
         "eclairs", "strasse",
         "stra\xDF"
         "e",
         "strast", "zebra"},
    };
    for (const std::vector<std::string>& windowsOrder : windowsOrders) {
        const std::vector<std::string> arrival(windowsOrder.rbegin(), windowsOrder.rend());
        std::vector<std::string> shuffled = windowsOrder;
        std::rotate(shuffled.begin(), shuffled.begin() + shuffled.size() / 2, shuffled.end());
        for (const auto& order : {arrival, shuffled, windowsOrder}) {
            SendMessageA(list, LB_RESETCONTENT, 0, 0);
            for (const std::string& name : order)
                SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
            std::vector<std::string> lines;
            for (int line = 0; line < SendMessageA(list, LB_GETCOUNT, 0, 0); ++line)
                lines.push_back(lineText(line));
            EXPECT_EQ(lines, windowsOrder);
        }
    }
}

TEST_F(ListBoxTest, UnsortedListBoxAppends)
{
    HWND dialog = openTalkDialog();
    HWND history = GetDlgItem(dialog, TEST_LIST);
    for (const char* line : {"zeta", "alpha"})
        SendMessageA(history, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    EXPECT_EQ(SendMessageA(history, LB_DELETESTRING, 0, 0), 1);
    char text[16] = {};
    SendMessageA(history, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "alpha");
    EXPECT_EQ(SendMessageA(history, LB_DELETESTRING, 5, 0), LB_ERR);
}

TEST_F(ListBoxTest, ExactSearchMatchesWholeLinesWithoutRegardToCase)
{
    struct Case {
        const char* wanted;
        WPARAM start;
        LRESULT found;
    };
    const Case cases[] = {
        {"CHARLIE", static_cast<WPARAM>(-1), 2},
        {"Alpha", static_cast<WPARAM>(-1), 0},
        {"char", static_cast<WPARAM>(-1), LB_ERR},
        {"charlie x", static_cast<WPARAM>(-1), LB_ERR},
        {"alpha", 0, 0},
        {"delta", 3, 3},
        {"bravo", 2, 1},
    };
    for (const Case& one : cases)
        EXPECT_EQ(
            SendMessageA(list, LB_FINDSTRINGEXACT, one.start, reinterpret_cast<LPARAM>(one.wanted)),
            one.found)
            << one.wanted << " from " << static_cast<long>(one.start);
}

TEST_F(ListBoxTest, ItemHeightIsTheHeightOfAShownLine)
{
    EXPECT_GT(lineHeight(), 0);
    EXPECT_EQ(listWidget()->visualItemRect(listWidget()->item(0)).height(), lineHeight());
    QRect last = listWidget()->visualItemRect(listWidget()->item(3));
    EXPECT_LE(last.bottom(), listWidget()->viewport()->height())
        << "n lines fit in n * h + 6 pixels";
}

// A line's rectangle is where the control draws it, in the control's client coordinates; a
// line that does not exist has none.
TEST_F(ListBoxTest, ItemRectangleIsWhereTheLineIsDrawn)
{
    for (int line = 0; line < 4; ++line) {
        RECT rect{};
        ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(line),
                               reinterpret_cast<LPARAM>(&rect)),
                  LB_ERR);
        QListWidget* shown = listWidget();
        QRect drawn = shown->visualItemRect(shown->item(line));
        drawn.translate(shown->viewport()->mapTo(shown, QPoint()));
        EXPECT_EQ(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)),
                  drawn)
            << "line " << line;
        EXPECT_EQ(rect.bottom - rect.top, lineHeight());
    }
    RECT untouched{1, 2, 3, 4};
    EXPECT_EQ(SendMessageA(list, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&untouched)), LB_ERR);
    EXPECT_EQ(untouched.left, 1);
}

TEST_F(ListBoxTest, ListWithoutNotifyOrWithoutSelectionTellsNobody)
{
    HWND dialog = openTalkDialog();
    HWND history = GetDlgItem(dialog, TEST_LIST);
    SendMessageA(history, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("line"));
    auto* historyWidget = static_cast<QListWidget*>(widgetOf(history));
    QTest::mouseClick(historyWidget->viewport(), Qt::LeftButton, {},
                      historyWidget->visualItemRect(historyWidget->item(0)).center());
    runQueued();

    EXPECT_EQ(SendMessageA(history, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(history, LB_SETCURSEL, 0, 0), LB_ERR);
    for (const Received& one : receivedOf(WM_COMMAND))
        EXPECT_NE(commandId(one.wParam), TEST_LIST);
}

} // namespace
} // namespace ui_test
