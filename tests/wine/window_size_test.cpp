// The dialog templates make windows of the same size in pixels on both builds: the client
// areas of the chat, info and hosts windows, as each build's own copy shows them, measured on
// the Linux copy by the X server and on the Wine copy by the window itself. The hosts window,
// filled by its list, is as tall as two lines on both.
#include <sstream>

#include "res/resource_ids.h"
#include "support/mixed_lan.h"

namespace {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height;
}

} // namespace

class WindowSizes : public MixedLan {
protected:
    Size wineClientSize(const WineMachine& machine, const std::string& title)
    {
        ProbeAnswer answer = awaitWineWindow(machine, {"client", title});
        Size size;
        if (answer.lines.size() != 1 ||
            !(std::istringstream(answer.lines[0]) >> size.width >> size.height))
            throw StepFailed("no client size of " + title);
        return size;
    }

    static Size linuxClientSize(const DesktopWindow& window)
    {
        return {window.rect.width, window.rect.height};
    }
};

TEST_F(WindowSizes, TemplatesMakeTheSameWindowsOnBothBuilds)
{
    startLinuxAndWine();
    ProgramInstance& linux = machine("LINA");
    WineMachine& wine = wineMachine("WINB");

    // LINA's info and chat windows open over its hosts window, their owner: its list is read
    // from the screen, and a line of it clicked, before the chat line from WINB opens one.
    HostsListView list = awaitListedLines(linux, 2);
    DesktopWindow menu = selectLine(linux, 1);
    chooseHostMenuItem(linux, menu, INFO_ITEM);
    const Size linuxInfo =
        linuxClientSize(awaitWindow(linux, "info window", shownTitled("Info Window (WINB)")));

    chooseWineHostMenuItem(wine, 0, INFO_ITEM);
    const Size wineInfo = wineClientSize(wine, "Info Window (LINA)");
    chooseWineHostMenuItem(wine, 0, CHAT_ITEM);
    sendWineChatLine(wine, "LINA", "sizes");
    const Size wineChat = wineClientSize(wine, "Chat Window (LINA)");
    const Size wineHosts = wineClientSize(wine, "Net Hosts");

    const Size linuxChat =
        linuxClientSize(awaitWindow(linux, "chat window", shownTitled("Chat Window (WINB)")));
    keepScreenshot("windows-of-both");

    EXPECT_EQ(linuxChat, wineChat) << "chat window";
    EXPECT_EQ(linuxInfo, wineInfo) << "info window";
    EXPECT_EQ(linuxClientSize(list.window), wineHosts) << "hosts window of two lines";
}

// At 96, 144 and 192 dpi (the prefix's LogPixels) the Windows copy, declared aware of the
// system's resolution, has dialogs of the sizes their templates give in the units of their
// fonts at that resolution, computed here by Windows' documented rule, and the hosts window
// shows every line of its list in full.
class WindowsAtResolution : public WindowSizes, public testing::WithParamInterface<int> {
protected:
    // Dialog units to pixels, rounded as Windows' MulDiv rounds.
    static int pixels(int units, int baseUnit, int divisor)
    {
        return (units * baseUnit + divisor / 2) / divisor;
    }

    // The size that the program's own template of the dialog gives, in pixels of the copy.
    Size templateSize(const WineMachine& machine, WORD dialog)
    {
        const DialogTemplate& shape = programDialog(dialog);
        const std::string points = std::to_string(shape.pointSize);
        ProbeAnswer answer = probe(machine, {"units", points, shape.typeface});
        Size units;
        if (answer.lines.size() != 1 ||
            !(std::istringstream(answer.lines[0]) >> units.width >> units.height))
            throw StepFailed("no dialog units for " + std::string(shape.typeface) + " " + points);
        return {pixels(shape.cx, units.width, 4), pixels(shape.cy, units.height, 8)};
    }
};

TEST_P(WindowsAtResolution, DialogsHaveTheirTemplateSizesAndShowEveryLine)
{
    startMixedLan({{"LINA"}, {"WINB", true, MixedMachinePlan::PLACED, "", "1", {}, GetParam()}});
    WineMachine& wine = wineMachine("WINB");
    awaitProbe(wine, {"lines", "Net Hosts"}, {"LINA", "WINB"});

    chooseWineHostMenuItem(wine, 1, INFO_ITEM);
    EXPECT_EQ(wineClientSize(wine, "Info Window (WINB)"), templateSize(wine, IDD_INFO_WINDOW))
        << "info window";
    EXPECT_EQ(probe(wine, {"items", "Info Window (WINB)"}).lines.size(), 2u);
    chooseWineHostMenuItem(wine, 0, CHAT_ITEM);
    EXPECT_EQ(wineClientSize(wine, "Chat Window (LINA)"), templateSize(wine, IDD_CHAT_WINDOW))
        << "chat window";

    ProbeAnswer fit = awaitWineWindow(wine, {"fit", "Net Hosts"});
    int lineHeight = 0, lines = 0, listClient = 0, listOuter = 0, windowClient = 0;
    ASSERT_EQ(fit.lines.size(), 1u);
    std::istringstream(fit.lines[0]) >> lineHeight >> lines >> listClient >> listOuter >>
        windowClient;
    keepScreenshot("at-" + std::to_string(GetParam()) + "-dpi");
    EXPECT_EQ(lines, 2);
    EXPECT_GE(listClient, lines * lineHeight) << "the list's last line is cut";
    EXPECT_EQ(listOuter, windowClient) << "the list does not fill the hosts window";
    EXPECT_EQ(wineClientSize(wine, "Net Hosts").width, templateSize(wine, IDD_HOSTS_WINDOW).width)
        << "hosts window";
}

INSTANTIATE_TEST_SUITE_P(Dpi, WindowsAtResolution, testing::Values(96, 144, 192));
