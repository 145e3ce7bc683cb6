// The dialog templates make windows of the same size in pixels on both builds: the client
// areas of the chat, info and hosts windows, as each build's own copy shows them, measured on
// the Linux copy by the X server and on the Wine copy by the window itself. The hosts window,
// filled by its list, is as tall as two lines on both.
#include <sstream>

#include "wine/mixed_lan.h"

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
