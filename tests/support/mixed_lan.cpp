#include "support/mixed_lan.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "res/resource_ids.h"
#include "support/child_process.h"
#include "support/waiting.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* TRAY_EMBEDDER_TITLE = "YXTrayEmbedder";
// A menu's frame, which the items' ink bands lie inside of.
constexpr int MENU_FRAME = 3;
// Wine's menus are windows of their own; smaller ones are the toolkit's helpers.
constexpr int SMALLEST_MENU_HEIGHT = 10;
// Where a click closes a menu without reaching any window: the empty left edge of the desktop.
constexpr int MENU_DISMISS_X = 5;

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\"" + line + "\" ";
    return text.empty() ? "nothing" : text;
}

bool isAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 0xF];
    }
    return hex;
}

std::string placement(int x, int y)
{
    return "[Host Window]\nX=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n";
}

void writeFile(const fs::path& file, const std::string& contents)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
}

// The processes of a Wine prefix, found by the WINEPREFIX in their environment: the program,
// and Wine's own, such as the explorer.exe that holds the notification-area icons.
std::vector<pid_t> processesOfPrefix(const std::string& prefixEntry)
{
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        const std::string variables((std::istreambuf_iterator<char>(environ)),
                                    std::istreambuf_iterator<char>());
        if (variables.find(prefixEntry + '\0') != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

WindowTest shownPopup()
{
    return [](const DesktopWindow& window) {
        return window.viewable && window.overrideRedirect &&
            window.rect.height > SMALLEST_MENU_HEIGHT;
    };
}

} // namespace

void MixedLan::failStep(const std::string& reason) const
{
    keepScreenshot("failed");
    throw StepFailed(reason);
}

void MixedLan::SetUp()
{
    SimulatedLan::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    tools = WineTools::fromEnvironment();
    ASSERT_EQ(tools.missing(), "");
    ensureWinePrefixTemplate(tools);
}

void MixedLan::startMixedLan(const std::vector<MixedMachinePlan>& plans)
{
    std::vector<TestHost> hosts;
    for (const MixedMachinePlan& plan : plans)
        hosts.push_back({plan.name, plan.networks});
    network.emplace(hosts);
    if (!network->ready())
        failStep(network->skipReason());
    bridge1.emplace(*network, 1);
    bridge2.emplace(*network, 2);
    for (const BridgeCapture* capture : {&*bridge1, &*bridge2})
        if (!capture->failure().empty())
            failStep(capture->failure());
    for (std::size_t index = 0; index < plans.size(); ++index) {
        const MixedMachinePlan& plan = plans[index];
        const int host = int(index) + 1;
        if (!plan.wine) {
            machines.emplace_back(plan.name, host)
                .writePreferences(placement(LINUX_PLACE_X, placeY(host)));
            continue;
        }
        WineMachine& wine = wineMachines.emplace_back(tools, plan.name, host);
        if (plan.dpi != MixedMachinePlan{}.dpi)
            wine.setDpi(plan.dpi);
        const std::string user = plan.userPreferences == MixedMachinePlan::PLACED
            ? placement(WINE_PLACE_X, placeY(host))
            : plan.userPreferences;
        if (!user.empty())
            writeFile(wine.userPreferencesFile(), user);
        if (!plan.windowsPreferences.empty())
            writeFile(wine.windowsPreferencesFile(), plan.windowsPreferences);
    }
    auto environmentOf = [&](const std::string& name) {
        std::vector<std::string> environment = desktop->clientEnvironment();
        for (const MixedMachinePlan& plan : plans)
            if (plan.name == name)
                environment.insert(environment.end(), plan.environment.begin(),
                                   plan.environment.end());
        return environment;
    };
    for (ProgramInstance& each : machines)
        each.start(*network, environmentOf(each.name()));
    for (WineMachine& each : wineMachines)
        each.start(*network, environmentOf(each.name()));
    awaitLanShown();
    for (WineMachine& each : wineMachines)
        awaitWineWindow(each, {"rect", "Net Hosts"});
}

void MixedLan::startLinuxAndWine()
{
    startMixedLan({{"LINA"}, {"WINB", true}});
    awaitProbe(wineMachine("WINB"), {"lines", "Net Hosts"}, {"LINA", "WINB"});
}

WineMachine& MixedLan::wineMachine(const std::string& name)
{
    for (WineMachine& each : wineMachines)
        if (each.name() == name)
            return each;
    failStep("no Wine machine named " + name);
}

ProbeAnswer MixedLan::probe(const WineMachine& machine, const std::vector<std::string>& arguments)
{
    return machine.probe(*network, arguments);
}

void MixedLan::awaitProbe(const WineMachine& machine, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& expected, int timeoutMs)
{
    ProbeAnswer answer;
    const bool arrived = waitFor(
        [&] {
            answer = probe(machine, arguments);
            return answer.status == 0 && answer.lines == expected;
        },
        std::chrono::milliseconds(timeoutMs));
    if (!arrived)
        failStep(machine.name() + ": " + joined(arguments) + "gave " + joined(answer.lines) +
                 "(status " + std::to_string(answer.status) + "), not " + joined(expected));
}

ProbeAnswer MixedLan::awaitWineWindow(const WineMachine& machine,
                                      const std::vector<std::string>& arguments, int timeoutMs)
{
    ProbeAnswer answer;
    const bool found = waitFor(
        [&] {
            answer = probe(machine, arguments);
            return answer.status == 0 || machine.exitStatus(0) != -1;
        },
        std::chrono::milliseconds(timeoutMs));
    if (!found || answer.status != 0)
        failStep(machine.name() + " shows no window for " + joined(arguments) + "(exit status " +
                 std::to_string(machine.exitStatus(0)) + ")");
    return answer;
}

void MixedLan::clickAt(const ProbeAnswer& place)
{
    int x = 0;
    int y = 0;
    if (place.lines.size() != 1 || !(std::istringstream(place.lines[0]) >> x >> y))
        failStep("the probe gave no place: " + joined(place.lines));
    desktop->click(x, y);
}

std::optional<DesktopWindow> MixedLan::wineMenu(pid_t pid, int timeoutMs) const
{
    std::optional<DesktopWindow> menu;
    waitFor(
        [&] {
            for (const DesktopWindow& window : desktop->windowsOf(pid))
                if (shownPopup()(window))
                    menu = window;
            return menu.has_value();
        },
        std::chrono::milliseconds(timeoutMs));
    return menu;
}

void MixedLan::chooseWineMenuItem(pid_t pid, const DesktopWindow& menu, std::size_t band)
{
    const ScreenRect inside = menu.rect.inset(MENU_FRAME);
    std::vector<InkBand> bands;
    waitFor([&] {
        bands = settledPicture(inside).inkBands();
        return bands.size() > band;
    });
    if (bands.size() <= band)
        failStep("the Wine menu shows " + describe(bands) + ", no item " + std::to_string(band));
    desktop->click(inside.centerX(), inside.y + bands[band].top + bands[band].height / 2);
    awaitNoWineMenu(pid);
}

void MixedLan::awaitNoWineMenu(pid_t pid) const
{
    if (wineMenu(pid, 0) && waitFor([&] { return !wineMenu(pid, 0); }))
        return;
    if (wineMenu(pid, 0))
        failStep("a Wine menu stays open");
}

// When the window manager gives the focus back to the window that had it (a framed chat
// window, say) just after a click in a Wine window without a frame, that click's menu closes
// at once; a user clicks again. Clicking the line again would change no selection, so another
// line is clicked first and its menu, if it opens, closed by a click beside it.
void MixedLan::chooseWineHostMenuItem(const WineMachine& machine, int line, HostMenuItem item)
{
    constexpr int ATTEMPTS = 3;
    constexpr int MENU_WAIT_MS = 3000;
    const int otherLine = line == 0 ? 1 : 0;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        if (attempt > 0) {
            clickAt(awaitWineWindow(machine, {"line", "Net Hosts", std::to_string(otherLine)}));
            if (wineMenu(machine.pid(), MENU_WAIT_MS)) {
                desktop->click(MENU_DISMISS_X, TestDesktop::SCREEN_HEIGHT / 2);
                awaitNoWineMenu(machine.pid());
            }
        }
        clickAt(awaitWineWindow(machine, {"line", "Net Hosts", std::to_string(line)}));
        if (std::optional<DesktopWindow> menu = wineMenu(machine.pid(), MENU_WAIT_MS)) {
            chooseWineMenuItem(machine.pid(), *menu, std::size_t(item));
            return;
        }
    }
    failStep(machine.name() + " shows no host menu for line " + std::to_string(line));
}

void MixedLan::clickWineTrayIcon(const WineMachine& machine, int button)
{
    std::optional<DesktopWindow> icon;
    waitFor([&] {
        for (pid_t pid : processesOfPrefix("WINEPREFIX=" + machine.prefix().string()))
            for (const DesktopWindow& window : desktop->windowsOf(pid))
                if (window.viewable && window.parentTitle == TRAY_EMBEDDER_TITLE)
                    icon = window;
        return icon.has_value();
    });
    if (!icon)
        failStep(machine.name() + " has no icon in the notification area");
    desktop->click(icon->rect.centerX(), icon->rect.centerY(), button);
}

DesktopWindow MixedLan::openWineTrayMenu(const WineMachine& machine, int button)
{
    clickWineTrayIcon(machine, button);
    std::optional<DesktopWindow> menu = wineMenu(machine.pid(), WINE_TIMEOUT_MS);
    if (!menu)
        failStep(machine.name() + " shows no tray menu");
    return *menu;
}

void MixedLan::chooseWineTrayItem(const WineMachine& machine, TrayMenuItem item, int button)
{
    const DesktopWindow menu = openWineTrayMenu(machine, button);
    // The separator before "Exit" is a band of its own.
    const std::size_t band = item == EXIT_ITEM ? std::size_t(item) + 1 : std::size_t(item);
    chooseWineMenuItem(machine.pid(), menu, band);
}

// A click on "Network Interface" opens its submenu beside the tray menu.
void MixedLan::chooseWineInterface(const WineMachine& machine, int line)
{
    const DesktopWindow menu = openWineTrayMenu(machine, 1);
    const ScreenRect inside = menu.rect.inset(MENU_FRAME);
    std::vector<InkBand> bands;
    waitFor([&] {
        bands = settledPicture(inside).inkBands();
        return bands.size() > std::size_t(NETWORK_INTERFACE_ITEM);
    });
    if (bands.size() <= std::size_t(NETWORK_INTERFACE_ITEM))
        failStep("the Wine tray menu shows " + describe(bands));
    const InkBand& item = bands[NETWORK_INTERFACE_ITEM];
    desktop->click(inside.centerX(), inside.y + item.top + item.height / 2);
    std::optional<DesktopWindow> submenu;
    waitFor([&] {
        for (const DesktopWindow& window : desktop->windowsOf(machine.pid()))
            if (shownPopup()(window) && window.id != menu.id)
                submenu = window;
        return submenu.has_value();
    });
    if (!submenu)
        failStep(machine.name() + " shows no Network Interface submenu");
    chooseWineMenuItem(machine.pid(), *submenu, std::size_t(line));
}

// Keys go where the focus is: the window must have come to the front before they are typed.
// The window manager may hand the focus back to the window that had it; a user clicks again.
void MixedLan::clickIntoWineWindow(const WineMachine& machine, const std::string& title, int id)
{
    constexpr int ATTEMPTS = 3;
    constexpr int FOCUS_WAIT_MS = 2000;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        clickAt(awaitWineWindow(machine, {"control", title, std::to_string(id)}));
        if (waitFor(
                [&] {
                    return probe(machine, {"active", title}).lines ==
                        std::vector<std::string>{"active"};
                },
                std::chrono::milliseconds(FOCUS_WAIT_MS)))
            return;
    }
    failStep(machine.name() + "'s " + title + " does not come to the front");
}

void MixedLan::closeWineChat(const WineMachine& machine, const std::string& peer)
{
    const std::string title = "Chat Window (" + peer + ")";
    constexpr int ATTEMPTS = 3;
    constexpr int CLOSE_WAIT_MS = 2000;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        clickIntoWineWindow(machine, title, IDC_CHAT_EDIT);
        desktop->pressKeys({"Escape"});
        if (waitFor(
                [&] {
                    return probe(machine, {"shown", title}).status == 1;
                },
                std::chrono::milliseconds(CLOSE_WAIT_MS)))
            return;
    }
    failStep(machine.name() + "'s " + title + " stays open");
}

// Keys typed while the window manager moves the focus can go astray: the input line is read
// back before Enter sends it, and typed again when it does not hold the text; Enter has worked
// once the program has emptied the line. Text beyond ASCII is placed in the line by the probe.
void MixedLan::sendWineChatLine(const WineMachine& machine, const std::string& peer,
                                const std::string& text)
{
    constexpr int ATTEMPTS = 3;
    constexpr int TYPING_WAIT_MS = 2000;
    const std::string title = "Chat Window (" + peer + ")";
    const std::vector<std::string> edit = {title, std::to_string(IDC_CHAT_EDIT)};
    auto holds = [&](const std::string& expected) {
        std::vector<std::string> arguments = {"text"};
        arguments.insert(arguments.end(), edit.begin(), edit.end());
        return waitFor(
            [&] { return probe(machine, arguments).lines == std::vector<std::string>{expected}; },
            std::chrono::milliseconds(TYPING_WAIT_MS));
    };
    // Keys typed before the window is on the screen would go elsewhere.
    awaitWindowOf(machine.pid(), "chat window", shownTitled(title));
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        clickIntoWineWindow(machine, title, IDC_CHAT_EDIT);
        if (isAscii(text))
            desktop->typeText(text);
        else
            probe(machine, {"set", title, edit[1], hexOf(text)});
        if (holds(text)) {
            desktop->pressKeys({"Return"});
            if (holds(""))
                return;
        }
        probe(machine, {"clear", title, edit[1]});
    }
    failStep(machine.name() + " does not send \"" + text + "\" from its " + title);
}
