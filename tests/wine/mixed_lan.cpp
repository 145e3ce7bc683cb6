#include "wine/mixed_lan.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "res/resource_ids.h"
#include "support/child_process.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* TRAY_EMBEDDER_TITLE = "YXTrayEmbedder";
// A menu's frame, which the items' ink bands lie inside of.
constexpr int MENU_FRAME = 3;
// Wine's menus are windows of their own; smaller ones are the toolkit's helpers.
constexpr int SMALLEST_MENU_HEIGHT = 10;

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\"" + line + "\" ";
    return text.empty() ? "nothing" : text;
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
        hosts.push_back({plan.name});
    network.emplace(hosts);
    if (!network->ready())
        throw StepFailed(network->skipReason());
    bridge1.emplace(*network, 1);
    bridge2.emplace(*network, 2);
    if (!bridge1->failure().empty())
        throw StepFailed(bridge1->failure());
    for (std::size_t index = 0; index < plans.size(); ++index) {
        const MixedMachinePlan& plan = plans[index];
        const int host = int(index) + 1;
        if (!plan.wine) {
            machines.emplace_back(MachinePlan{plan.name}, host);
            continue;
        }
        WineMachine& wine = wineMachines.emplace_back(tools, plan.name, host);
        const std::string user = plan.userPreferences == MixedMachinePlan::PLACED
            ? placement(winePlaceX(), ProgramInstance::placeY(host))
            : plan.userPreferences;
        if (!user.empty())
            writeFile(wine.userPreferencesFile(), user);
        if (!plan.windowsPreferences.empty())
            writeFile(wine.windowsPreferencesFile(), plan.windowsPreferences);
    }
    for (ProgramInstance& each : machines)
        each.start(*network, desktop->clientEnvironment());
    for (WineMachine& each : wineMachines)
        each.start(*network, desktop->clientEnvironment());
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
    throw StepFailed("no Wine machine named " + name);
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
        throw StepFailed(machine.name() + ": " + joined(arguments) + "gave " +
                         joined(answer.lines) + "(status " + std::to_string(answer.status) +
                         "), not " + joined(expected));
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
        throw StepFailed(machine.name() + " shows no window for " + joined(arguments) +
                         "(exit status " + std::to_string(machine.exitStatus(0)) + ")");
    return answer;
}

void MixedLan::clickAt(const ProbeAnswer& place)
{
    int x = 0;
    int y = 0;
    if (place.lines.size() != 1 || !(std::istringstream(place.lines[0]) >> x >> y))
        throw StepFailed("the probe gave no place: " + joined(place.lines));
    desktop->click(x, y);
}

// Wine's menus take keys only while their owner is the foreground window, which a menu of the
// notification area's icon does not have: items are clicked, on the ink band of their text.
void MixedLan::chooseWineMenuItem(pid_t pid, std::size_t band)
{
    const DesktopWindow menu = awaitWindowOf(pid, "Wine menu", shownPopup());
    const ScreenRect inside = menu.rect.inset(MENU_FRAME);
    std::vector<InkBand> bands;
    waitFor([&] {
        bands = settledPicture(inside).inkBands();
        return bands.size() > band;
    });
    if (bands.size() <= band)
        throw StepFailed("the Wine menu shows " + describe(bands) + ", no item " +
                         std::to_string(band));
    desktop->click(inside.centerX(), inside.y + bands[band].top + bands[band].height / 2);
    waitFor([&] {
        for (const DesktopWindow& window : desktop->windowsOf(pid))
            if (shownPopup()(window))
                return false;
        return true;
    });
}

void MixedLan::chooseWineHostMenuItem(const WineMachine& machine, int line, HostMenuItem item)
{
    clickAt(awaitWineWindow(machine, {"line", "Net Hosts", std::to_string(line)}));
    chooseWineMenuItem(machine.pid(), std::size_t(item));
}

void MixedLan::chooseWineTrayItem(const WineMachine& machine, TrayMenuItem item)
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
        throw StepFailed(machine.name() + " has no icon in the notification area");
    desktop->click(icon->rect.centerX(), icon->rect.centerY());
    // The separator before "Exit" is a band of its own.
    const std::size_t band = item == EXIT_ITEM ? std::size_t(item) + 1 : std::size_t(item);
    chooseWineMenuItem(machine.pid(), band);
}

void MixedLan::sendWineChatLine(const WineMachine& machine, const std::string& peer,
                                const std::string& text)
{
    clickAt(awaitWineWindow(
        machine, {"control", "Chat Window (" + peer + ")", std::to_string(IDC_CHAT_EDIT)}));
    desktop->typeText(text);
    desktop->pressKeys({"Return"});
}
