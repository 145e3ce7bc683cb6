// Info windows as replies arrive, only from hosts that were asked, and closing them. Nothing
// here sends: answering requests runs in test hosts (info_answer_test.cpp).
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QTest>

#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "support/conversation_support.h"
#include "support/paint_count.h"
#include "talk/info_windows.h"

namespace {

HWND infoWindowOf(const char* name)
{
    int slot = findInfoSlot(name);
    return slot == -1 ? nullptr : infoSlots[slot].window;
}

// A reply as it comes after the user chose Info for the host.
void receiveAskedReply(const char* name, const char* text)
{
    noteInfoAsked(name);
    receiveInfoReply(name, text);
}

class InfoWindows : public ::testing::Test {
protected:
    void SetUp() override { setUpConversationWindows(); }
};

struct ReportShown {
    const char* label;
    const char* text;
    QStringList items;
};

void PrintTo(const ReportShown& report, std::ostream* out)
{
    *out << report.label;
}

class InfoWindowItems : public InfoWindows, public ::testing::WithParamInterface<ReportShown> { };

// One item per line, tabs shown as spaces, plain text; a line feed that ends the text adds no
// item, one between two others leaves an empty item, and a carriage return is no line end.
TEST_P(InfoWindowItems, AreTheLinesOfTheReply)
{
    receiveAskedReply("BRAVO", GetParam().text);
    HWND window = infoWindowOf("BRAVO");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(titleOf(window), "Info Window (BRAVO)");
    EXPECT_EQ(infoItemsOf(window), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, InfoWindowItems,
    ::testing::Values(ReportShown{"HostReport",
                                  "On since\tWednesday, 23 December 2026 22:23:20\n"
                                  "Operating system\tLinux 6.1.0\n",
                                  {"On since Wednesday, 23 December 2026 22:23:20",
                                   "Operating system Linux 6.1.0"}},
                      ReportShown{"NoFinalLineFeed", "first\nsecond", {"first", "second"}},
                      ReportShown{"EmptyMiddleLine", "first\n\nthird\n", {"first", "", "third"}},
                      ReportShown{"Empty", "", {}}, ReportShown{"OnlyALineFeed", "\n", {""}},
                      ReportShown{"CarriageReturnsKept", "dos\r\nlines\r\n", {"dos\r", "lines\r"}},
                      ReportShown{"EachTabASpace", "a\t\tb", {"a  b"}},
                      ReportShown{"Windows1252AndMarkupAsText",
                                  "caf\xE9\n<b>bold</b> &amp;",
                                  {QString::fromUtf8("caf\xC3\xA9"), "<b>bold</b> &amp;"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A peer's report may have lines longer than any of ours: they are shown whole.
TEST_F(InfoWindows, LongLinesAreShownWhole)
{
    std::string text = std::string(300, 'a') + "\n" + std::string(2000, 'b');
    receiveAskedReply("BRAVO", text.c_str());
    EXPECT_EQ(infoItemsOf(infoWindowOf("BRAVO")),
              (QStringList{QString(300, 'a'), QString(2000, 'b')}));
}

TEST_F(InfoWindows, SecondReplyFromAHostWhoseWindowIsOpenIsDropped)
{
    receiveAskedReply("BRAVO", "first report\n");
    receiveAskedReply("BRAVO", "second report\n");
    EXPECT_EQ(infoItemsOf(infoWindowOf("BRAVO")), QStringList{"first report"});
    EXPECT_EQ(findInfoSlot("BRAVO"), 0);
    EXPECT_EQ(infoSlots[1].window, nullptr);
}

TEST_F(InfoWindows, EscapeClosesTheWindowThroughTheMainLoopAndANewReplyOpensAgain)
{
    receiveAskedReply("BRAVO", "first report\n");
    HWND window = infoWindowOf("BRAVO");
    QTest::keyClick(controlOf(window, IDC_LIST), Qt::Key_Escape);
    EXPECT_TRUE(IsWindow(window));

    runQueuedMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(findInfoSlot("BRAVO"), -1);

    receiveAskedReply("BRAVO", "second report\n");
    EXPECT_EQ(infoItemsOf(infoWindowOf("BRAVO")), QStringList{"second report"});
}

TEST_F(InfoWindows, SixtyFourWindowsAndOneMore)
{
    for (int host = 0; host < WINDOW_SLOT_COUNT; ++host) {
        std::string name = "HOST" + std::to_string(host);
        receiveAskedReply(name.c_str(), "report\n");
        ASSERT_EQ(findInfoSlot(name.c_str()), host);
    }
    receiveAskedReply("EXTRA", "lost\n");
    EXPECT_EQ(findInfoSlot("EXTRA"), -1);

    SendMessageA(infoSlots[7].window, WM_COMMAND, IDCANCEL, 0);
    receiveAskedReply("EXTRA", "shown\n");
    EXPECT_EQ(findInfoSlot("EXTRA"), 7);
}

struct AskedBefore {
    const char* label;
    std::vector<const char*> asked; // the hosts asked, in order, before BRAVO's reply
    bool opens;
};

void PrintTo(const AskedBefore& row, std::ostream* out)
{
    *out << row.label;
}

class InfoReplyAsked : public InfoWindows, public ::testing::WithParamInterface<AskedBefore> { };

// A report that this copy did not ask for is another machine's text put on the screen: only
// a host asked lately opens a window.
TEST_P(InfoReplyAsked, OpensAWindowOnlyFromTheHostAsked)
{
    for (const char* host : GetParam().asked)
        noteInfoAsked(host);
    receiveInfoReply("BRAVO", "On since\tMonday 07:00:00\n");
    EXPECT_EQ(infoWindowOf("BRAVO") != nullptr, GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(
    Asks, InfoReplyAsked,
    ::testing::Values(AskedBefore{"NobodyAsked", {}, false},
                      AskedBefore{"AnotherHostAsked", {"CHARLIE"}, false},
                      AskedBefore{"NameDiffersInCase", {"bravo"}, false},
                      AskedBefore{"Asked", {"BRAVO"}, true},
                      AskedBefore{"AskedAmongOthers", {"ALPHA", "BRAVO", "CHARLIE"}, true}),
    [](const auto& info) { return std::string(info.param.label); });

// Each ask lets one reply through: a second reply after the window was closed opens nothing.
TEST_F(InfoWindows, OneAskOpensOneWindow)
{
    receiveAskedReply("BRAVO", "first report\n");
    SendMessageA(infoWindowOf("BRAVO"), WM_COMMAND, IDCANCEL, 0);
    receiveInfoReply("BRAVO", "second report\n");
    EXPECT_EQ(infoWindowOf("BRAVO"), nullptr);
}

TEST_F(InfoWindows, AReplyLaterThanTenSecondsAfterTheAskOpensNothing)
{
    noteInfoAsked("BRAVO");
    noteInfoAsked("CHARLIE");
    runMessagesFor(static_cast<int>(INFO_REPLY_WAIT_MS) + 100);
    receiveInfoReply("BRAVO", "late report\n");
    EXPECT_EQ(infoWindowOf("BRAVO"), nullptr);
    // Asked again, the host's reply is awaited afresh.
    noteInfoAsked("CHARLIE");
    receiveInfoReply("CHARLIE", "report\n");
    EXPECT_NE(infoWindowOf("CHARLIE"), nullptr);
}

// The list is filled with redraw off and left with redraw on, so that the window shows it.
TEST_F(InfoWindows, TheFilledListIsPaintedWithTheWindow)
{
    std::string report;
    for (int line = 0; line < 1500; ++line)
        report += "line " + std::to_string(line) + "\n";
    receiveAskedReply("BRAVO", report.c_str());
    auto* list = qobject_cast<QAbstractScrollArea*>(controlOf(infoWindowOf("BRAVO"), IDC_LIST));
    ASSERT_NE(list, nullptr);
    PaintCount paints(list->viewport());
    runMessagesFor(500);
    EXPECT_GE(paints.count(), 1) << "the list was left with redraw off";
    EXPECT_EQ(infoItemsOf(infoWindowOf("BRAVO")).size(), 1500);
}

} // namespace
