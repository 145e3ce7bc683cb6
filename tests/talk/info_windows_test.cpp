// Info windows as replies arrive, and closing them. Nothing here sends: answering requests
// runs in test hosts (info_answer_test.cpp).
#include <gtest/gtest.h>

#include <QTest>

#include <string>

#include "conversation_support.h"
#include "res/resource_ids.h"
#include "talk/info_windows.h"

namespace {

HWND infoWindowOf(const char* name)
{
    int slot = findInfoSlot(name);
    return slot == -1 ? nullptr : infoSlots[slot].window;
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
    receiveInfoReply("BRAVO", GetParam().text);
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
    receiveInfoReply("BRAVO", text.c_str());
    EXPECT_EQ(infoItemsOf(infoWindowOf("BRAVO")),
              (QStringList{QString(300, 'a'), QString(2000, 'b')}));
}

TEST_F(InfoWindows, SecondReplyFromAHostWhoseWindowIsOpenIsDropped)
{
    receiveInfoReply("BRAVO", "first report\n");
    receiveInfoReply("BRAVO", "second report\n");
    EXPECT_EQ(infoItemsOf(infoWindowOf("BRAVO")), QStringList{"first report"});
    EXPECT_EQ(findInfoSlot("BRAVO"), 0);
    EXPECT_EQ(infoSlots[1].window, nullptr);
}

TEST_F(InfoWindows, EscapeClosesTheWindowThroughTheMainLoopAndANewReplyOpensAgain)
{
    receiveInfoReply("BRAVO", "first report\n");
    HWND window = infoWindowOf("BRAVO");
    QTest::keyClick(controlOf(window, IDC_LIST), Qt::Key_Escape);
    EXPECT_TRUE(IsWindow(window));

    runQueuedMessages();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(findInfoSlot("BRAVO"), -1);

    receiveInfoReply("BRAVO", "second report\n");
    EXPECT_EQ(infoItemsOf(infoWindowOf("BRAVO")), QStringList{"second report"});
}

TEST_F(InfoWindows, SixtyFourWindowsAndOneMore)
{
    for (int host = 0; host < WINDOW_SLOT_COUNT; ++host) {
        std::string name = "HOST" + std::to_string(host);
        receiveInfoReply(name.c_str(), "report\n");
        ASSERT_EQ(findInfoSlot(name.c_str()), host);
    }
    receiveInfoReply("EXTRA", "lost\n");
    EXPECT_EQ(findInfoSlot("EXTRA"), -1);

    SendMessageA(infoSlots[7].window, WM_COMMAND, IDCANCEL, 0);
    receiveInfoReply("EXTRA", "shown\n");
    EXPECT_EQ(findInfoSlot("EXTRA"), 7);
}

} // namespace
