#include "support/simulated_lan.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

#include "res/resource_ids.h"
#include "support/waiting.h"

namespace {

using namespace std::chrono_literals;

constexpr auto POLL_INTERVAL = 50ms;
// The list box fills the hosts window; its frame takes up to this much of each side.
constexpr int LIST_FRAME = 3;
// The first line starts right below the top of the frame.
constexpr int FIRST_LINE_TOP = 2;
// The program makes its hosts window n × h + caption + 12 pixels tall, counting a caption and a
// 3-pixel frame of its own; the window manager frames what remains, n × h + 6 pixels, which
// the list fills.
constexpr int LIST_EXTRA_HEIGHT = 6;
// How far left of a menu the pointer waits while the menu is looked at.
constexpr int POINTER_PARKING_DISTANCE = 40;
// How far above the chat window's button row the history is read, clear of the buttons' frames,
// in dialog units.
constexpr double BUTTON_ROW_GAP = 2;
// The window manager's frame reaches this far outside a window.
constexpr int WINDOW_MANAGER_BORDER = 8;
constexpr int HOSTS_WINDOW_LOOK_MS = 2000;
constexpr const char* HOSTS_WINDOW_TITLE = "Net Hosts";
constexpr int PLACE_X = 1100;
constexpr int FIRST_PLACE_Y = 20;
constexpr int PLACE_SPACING = 240;

bool pollUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return waitFor(condition, std::chrono::milliseconds(timeoutMs), POLL_INTERVAL);
}

std::filesystem::path buildFolder()
{
    const char* folder = std::getenv("QUILLMERE_BINARY_DIR");
    return folder != nullptr ? folder : std::filesystem::current_path();
}

std::string seconds(int milliseconds)
{
    std::ostringstream text;
    text << milliseconds / 1000.0 << " s";
    return text.str();
}

std::string describeLines(const HostsListView& view)
{
    std::ostringstream text;
    text << view.lines.size() << " lines (" << describe(view.lines) << ") in a window of "
         << describe(view.window.rect);
    return text.str();
}

// The preferences of a machine whose user has saved the hosts window's place: machines stand
// one below the other at the right edge of the screen, so that their windows never cover each
// other.
std::string placement(int host)
{
    return "[Host Window]\nX=" + std::to_string(PLACE_X) +
        "\nY=" + std::to_string(FIRST_PLACE_Y + PLACE_SPACING * (host - 1)) + "\n";
}

} // namespace

const DialogTemplate& programDialog(WORD dialog)
{
    for (int index = 0; index < moduleResources.dialogCount; ++index)
        if (moduleResources.dialogs[index].id == dialog)
            return *moduleResources.dialogs[index].dialog;
    throw StepFailed("the program has no dialog template " + std::to_string(dialog));
}

const MenuTemplate& programPopup(WORD menu)
{
    for (int index = 0; index < moduleResources.menuCount; ++index) {
        const MenuTemplate& found = moduleResources.menus[index].menu;
        // The program shows the menu's one popup; the menu itself is never shown.
        if (moduleResources.menus[index].id == menu && found.itemCount == 1 &&
            found.items[0].popup != nullptr)
            return *found.items[0].popup;
    }
    throw StepFailed("the program has no popup menu " + std::to_string(menu));
}

DialogLayout dialogLayout(WORD dialog, int control)
{
    const DialogTemplate& found = programDialog(dialog);
    for (int index = 0; index < found.itemCount; ++index) {
        const DialogItemTemplate& item = found.items[index];
        if (item.id == control)
            return {found.cx,       found.cy,        double(item.x),
                    double(item.y), double(item.cx), double(item.cy)};
    }
    throw StepFailed("dialog template " + std::to_string(dialog) + " has no control " +
                     std::to_string(control));
}

DialogLayout chatHistory()
{
    DialogLayout history = dialogLayout(IDD_CHAT_WINDOW, IDC_LIST);
    history.height =
        dialogLayout(IDD_CHAT_WINDOW, IDC_RING_BUTTON).top - BUTTON_ROW_GAP - history.top;
    return history;
}

DialogLayout infoList()
{
    return dialogLayout(IDD_INFO_WINDOW, IDC_LIST);
}

const std::vector<MachinePlan> SimulatedLan::THREE_MACHINES = {
    {"CHARLIE"}, {"ALPHA"}, {"BRAVO", "12"}};

void SimulatedLan::SetUp()
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the scenarios run the program in network namespaces on a "
                        "virtual display";
    screenshotFolder = buildFolder() / "e2e-screenshots" /
        testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(screenshotFolder);
    std::filesystem::create_directories(screenshotFolder);
    desktop.emplace();
    ASSERT_TRUE(desktop->ready()) << desktop->skipReason();
}

void SimulatedLan::startLan(const std::vector<MachinePlan>& plans)
{
    launchLan(plans);
    awaitLanShown();
}

void SimulatedLan::launchLan(const std::vector<MachinePlan>& plans)
{
    std::vector<TestHost> hosts;
    for (const MachinePlan& plan : plans)
        hosts.push_back({plan.name, plan.networks});
    network.emplace(hosts);
    if (!network->ready())
        throw StepFailed(network->skipReason());
    bridge1.emplace(*network, 1);
    bridge2.emplace(*network, 2);
    for (const BridgeCapture* capture : {&*bridge1, &*bridge2})
        if (!capture->failure().empty())
            throw StepFailed(capture->failure());
    for (std::size_t index = 0; index < plans.size(); ++index) {
        ProgramInstance& machine = machines.emplace_back(plans[index].name, int(index) + 1);
        if (plans[index].placed)
            machine.writePreferences(placement(machine.host()));
    }
    for (ProgramInstance& each : machines)
        each.start(*network, desktop->clientEnvironment());
}

void SimulatedLan::awaitLanShown()
{
    for (ProgramInstance& each : machines) {
        awaitWindow(each, "hosts window", shownTitled(HOSTS_WINDOW_TITLE));
        trayIcon(each);
    }
}

ProgramInstance& SimulatedLan::machine(const std::string& name)
{
    for (ProgramInstance& each : machines)
        if (each.name() == name)
            return each;
    throw StepFailed("no machine named " + name);
}

BridgeCapture& SimulatedLan::bridge(int number)
{
    return number == 1 ? *bridge1 : *bridge2;
}

std::vector<DesktopWindow> SimulatedLan::windowsOf(const ProgramInstance& machine,
                                                   const WindowTest& test) const
{
    std::vector<DesktopWindow> passing;
    for (const DesktopWindow& window : desktop->windowsOf(machine.pid()))
        if (test(window))
            passing.push_back(window);
    return passing;
}

DesktopWindow SimulatedLan::awaitWindow(const ProgramInstance& machine, const std::string& what,
                                        const WindowTest& test, int timeoutMs) const
{
    std::vector<DesktopWindow> found;
    bool ended = false;
    pollUntil(
        [&] {
            found = windowsOf(machine, test);
            ended = machine.exitStatus() != -1;
            return !found.empty() || ended;
        },
        timeoutMs);
    if (!found.empty())
        return found.front();
    if (ended)
        fail(machine.name() + " ended (exit status " + std::to_string(machine.exitStatus()) +
             ") while waiting for its " + what);
    fail(machine.name() + " showed no " + what + " within " + seconds(timeoutMs));
}

DesktopWindow SimulatedLan::awaitWindowOf(pid_t pid, const std::string& what,
                                          const WindowTest& test, int timeoutMs) const
{
    std::optional<DesktopWindow> found;
    pollUntil(
        [&] {
            for (const DesktopWindow& window : desktop->windowsOf(pid))
                if (test(window))
                    found = window;
            return found.has_value();
        },
        timeoutMs);
    if (!found)
        fail("no " + what + " within " + seconds(timeoutMs));
    return *found;
}

void SimulatedLan::awaitNoWindow(const ProgramInstance& machine, const std::string& what,
                                 const WindowTest& test, int timeoutMs) const
{
    if (!pollUntil([&] { return windowsOf(machine, test).empty(); }, timeoutMs))
        fail(machine.name() + " still shows its " + what + " after " + seconds(timeoutMs));
}

WindowTest SimulatedLan::shownTitled(const std::string& title)
{
    return
        [title](const DesktopWindow& window) { return window.viewable && window.title == title; };
}

WindowTest SimulatedLan::titled(const std::string& title)
{
    return [title](const DesktopWindow& window) { return window.title == title; };
}

WindowTest SimulatedLan::shownOfType(const std::string& type) const
{
    return [this, type](const DesktopWindow& window) {
        return window.viewable &&
            desktop->property(window.id, "_NET_WM_WINDOW_TYPE").find(type) != std::string::npos;
    };
}

WindowTest SimulatedLan::shownMenu() const
{
    return [this](const DesktopWindow& window) { return desktop->isShownMenu(window); };
}

DesktopWindow SimulatedLan::hostsWindow(const ProgramInstance& machine) const
{
    // The hosts window lives as long as the program: a look that misses it is repeated.
    std::vector<DesktopWindow> found;
    pollUntil(
        [&] {
            found = windowsOf(machine, titled(HOSTS_WINDOW_TITLE));
            return found.size() == 1;
        },
        HOSTS_WINDOW_LOOK_MS);
    if (found.size() != 1)
        throw StepFailed(machine.name() + " has " + std::to_string(found.size()) +
                         " hosts windows");
    return found.front();
}

bool SimulatedLan::hostsWindowShown(const ProgramInstance& machine) const
{
    return hostsWindow(machine).viewable;
}

DesktopWindow SimulatedLan::trayIcon(const ProgramInstance& machine) const
{
    return awaitWindow(machine, "icon in the notification area", [](const DesktopWindow& window) {
        return window.viewable && TestDesktop::isTrayIcon(window);
    });
}

HostsListView SimulatedLan::viewHostsList(const ProgramInstance& machine) const
{
    HostsListView view;
    view.window = hostsWindow(machine);
    if (!view.window.viewable)
        throw StepFailed(machine.name() + "'s hosts window is hidden");
    view.listArea = view.window.rect.inset(LIST_FRAME);
    view.picture = look().crop(view.listArea);
    view.lines = view.picture.inkBands();
    return view;
}

HostsListView SimulatedLan::awaitListedLines(const ProgramInstance& machine, int lines,
                                             int timeoutMs)
{
    HostsListView view;
    auto fits = [&] {
        view = viewHostsList(machine);
        if (int(view.lines.size()) != lines)
            return false;
        for (int line = 2; line < lines; ++line)
            if (view.lines[line].top - view.lines[line - 1].top !=
                view.lines[1].top - view.lines[0].top)
                return false;
        if (lines >= 2 && measuredLineHeight == 0)
            measuredLineHeight = view.lines[1].top - view.lines[0].top;
        return measuredLineHeight == 0 ||
            view.window.rect.height == lines * measuredLineHeight + LIST_EXTRA_HEIGHT;
    };
    if (!pollUntil(fits, timeoutMs))
        fail(machine.name() + " does not list " + std::to_string(lines) + " hosts within " +
             seconds(timeoutMs) + ": " + describeLines(view));
    return view;
}

void SimulatedLan::awaitEveryList(int lines)
{
    for (const ProgramInstance& each : machines)
        awaitListedLines(each, lines);
}

int SimulatedLan::lineHeight() const
{
    if (measuredLineHeight == 0)
        throw StepFailed("the line height is measured on a list of two or more lines first");
    return measuredLineHeight;
}

void SimulatedLan::awaitNamesInOrder(const ProgramInstance& machine,
                                     const std::vector<std::string>& names)
{
    for (std::size_t line = 0; line < names.size(); ++line) {
        DesktopWindow menu = selectLine(machine, int(line));
        chooseHostMenuItem(machine, menu, INFO_ITEM);
        const std::string title = "Info Window (" + names[line] + ")";
        DesktopWindow info =
            awaitWindow(machine, "info window of line " + std::to_string(line), shownTitled(title));
        // It opens over the list, as an owned window stands above its owner, and without the
        // keyboard: a click gives it the keyboard, and Esc closes it.
        desktop->click(info.rect.centerX(), info.rect.centerY());
        desktop->pressKeys({"Escape"});
        awaitNoWindow(machine, "info window of line " + std::to_string(line), titled(title));
    }
}

DesktopWindow SimulatedLan::selectLine(const ProgramInstance& machine, int line)
{
    DesktopWindow window = hostsWindow(machine);
    int height = lineHeight();
    desktop->click(window.rect.centerX(),
                   window.rect.y + FIRST_LINE_TOP + line * height + height / 2);
    return awaitWindow(machine, "host menu", shownMenu());
}

void SimulatedLan::chooseHostMenuItem(const ProgramInstance& machine, const DesktopWindow& menu,
                                      HostMenuItem item)
{
    // The items, none of them a separator, share the menu's height alike; the middle of each
    // share lies on its item.
    const int items = programPopup(IDR_HOST_MENU).itemCount;
    desktop->click(menu.rect.centerX(),
                   menu.rect.y + menu.rect.height * (2 * item + 1) / (2 * items));
    awaitMenuClosed(machine);
}

DesktopWindow SimulatedLan::openTrayMenu(const ProgramInstance& machine)
{
    DesktopWindow icon = trayIcon(machine);
    desktop->click(icon.rect.centerX(), icon.rect.centerY());
    return awaitWindow(machine, "tray menu", shownMenu());
}

void SimulatedLan::chooseTrayItem(const ProgramInstance& machine, TrayMenuItem item)
{
    // The first Down lights the first item; the separator is stepped over.
    std::vector<std::string> keys(std::size_t(item) + 1, "Down");
    keys.push_back("Return");
    desktop->pressKeys(keys);
    awaitMenuClosed(machine);
}

ScreenImage SimulatedLan::menuPicture(const DesktopWindow& menu)
{
    desktop->movePointer(std::max(0, menu.rect.x - POINTER_PARKING_DISTANCE), menu.rect.y);
    return settledPicture(menu.rect);
}

void SimulatedLan::awaitMenuClosed(const ProgramInstance& machine)
{
    awaitNoWindow(machine, "menu", shownMenu());
}

int SimulatedLan::dialogX(const DesktopWindow& dialog, int templateWidth, double units)
{
    return dialog.rect.x + int(std::lround(units * dialog.rect.width / templateWidth));
}

int SimulatedLan::dialogY(const DesktopWindow& dialog, int templateHeight, double units)
{
    return dialog.rect.y + int(std::lround(units * dialog.rect.height / templateHeight));
}

DesktopWindow SimulatedLan::openChat(const ProgramInstance& machine, int line,
                                     const std::string& peer)
{
    DesktopWindow menu = selectLine(machine, line);
    chooseHostMenuItem(machine, menu, CHAT_ITEM);
    return awaitWindow(machine, "chat window", shownTitled("Chat Window (" + peer + ")"));
}

void SimulatedLan::clickControl(const DesktopWindow& dialog, const DialogLayout& control)
{
    desktop->click(dialogX(dialog, control.templateWidth, control.centreX()),
                   dialogY(dialog, control.templateHeight, control.centreY()));
}

void SimulatedLan::sendChatLine(const DesktopWindow& chat, const std::string& text)
{
    clickControl(chat, dialogLayout(IDD_CHAT_WINDOW, IDC_CHAT_EDIT));
    desktop->typeText(text);
    desktop->pressKeys({"Return"});
}

void SimulatedLan::pressRingButton(const DesktopWindow& chat)
{
    clickControl(chat, dialogLayout(IDD_CHAT_WINDOW, IDC_RING_BUTTON));
}

ScreenRect SimulatedLan::uncoveredControl(const ProgramInstance& machine,
                                          const DesktopWindow& dialog,
                                          const DialogLayout& layout) const
{
    int left = dialogX(dialog, layout.templateWidth, layout.left);
    int top = dialogY(dialog, layout.templateHeight, layout.top);
    ScreenRect control{left, top,
                       dialogX(dialog, layout.templateWidth, layout.left + layout.width) - left,
                       dialogY(dialog, layout.templateHeight, layout.top + layout.height) - top};
    control = control.inset(LIST_FRAME);
    // The machines' hosts windows stand in one column, topmost as the dialogs are: another
    // machine's may be raised over the dialog, but none covers what lies left of the column.
    int uncovered = hostsWindow(machine).rect.x - WINDOW_MANAGER_BORDER - control.x;
    control.width = std::clamp(uncovered, 0, control.width);
    return control;
}

std::vector<ScreenImage> SimulatedLan::awaitTextLines(const ProgramInstance& machine,
                                                      const ScreenRect& area, std::size_t count)
{
    std::vector<ScreenImage> lines;
    std::vector<InkBand> bands;
    auto shown = [&] {
        ScreenImage picture = look().crop(area);
        bands = picture.inkBands();
        lines.clear();
        for (const InkBand& band : bands)
            lines.push_back(picture.crop({0, band.top, picture.width(), band.height}));
        return lines.size() == count;
    };
    if (!pollUntil(shown, WINDOW_TIMEOUT_MS))
        fail(machine.name() + " shows " + std::to_string(lines.size()) + " lines of text (" +
             describe(bands) + ") in " + describe(area) + " instead of " + std::to_string(count));
    return lines;
}

std::vector<ScreenImage> SimulatedLan::awaitChatLines(const ProgramInstance& machine,
                                                      const DesktopWindow& chat, std::size_t count)
{
    return awaitTextLines(machine, uncoveredControl(machine, chat, chatHistory()), count);
}

ScreenImage SimulatedLan::keepScreenshot(const std::string& what) const
{
    std::ostringstream name;
    name << std::setw(2) << std::setfill('0') << ++screenshotsKept << "-" << what << ".png";
    return desktop->screenshot(screenshotFolder / name.str());
}

void SimulatedLan::fail(const std::string& reason) const
{
    keepScreenshot("failed");
    throw StepFailed(reason);
}

ScreenImage SimulatedLan::look() const
{
    std::filesystem::path file = screenshotFolder / ".look.png";
    ScreenImage screen = desktop->screenshot(file);
    std::filesystem::remove(file);
    return screen;
}

ScreenImage SimulatedLan::settledPicture(const ScreenRect& rect) const
{
    ScreenImage previous = look().crop(rect);
    ScreenImage current;
    pollUntil(
        [&] {
            current = look().crop(rect);
            bool settled = current == previous && current.hasInk();
            previous = current;
            return settled;
        },
        WINDOW_TIMEOUT_MS);
    return current;
}

ScreenImage SimulatedLan::lastPictureBeforeItGoes(const ProgramInstance& machine,
                                                  const std::string& what, const WindowTest& test,
                                                  int timeoutMs) const
{
    ScreenImage last;
    bool gone = pollUntil(
        [&] {
            std::vector<DesktopWindow> before = windowsOf(machine, test);
            if (before.empty())
                return true;
            ScreenImage picture = look().crop(before.front().rect);
            // A picture counts only if the window still stood there once it had been taken.
            if (!windowsOf(machine, test).empty())
                last = picture;
            return false;
        },
        timeoutMs);
    if (!gone)
        fail(machine.name() + " still shows its " + what + " after " + seconds(timeoutMs));
    if (last.empty())
        fail(machine.name() + "'s " + what + " went before it could be looked at");
    return last;
}

bool SimulatedLan::awaitPicture(const ScreenRect& rect, const ScreenImage& expected,
                                int timeoutMs) const
{
    return pollUntil([&] { return look().crop(rect).sameInkAs(expected); }, timeoutMs);
}

CapturedDatagram SimulatedLan::awaitDatagram(int bridgeNumber, WireType type,
                                             const std::string& sender,
                                             const std::string& destination, std::size_t from,
                                             int timeoutMs)
{
    std::optional<CapturedDatagram> found =
        bridge(bridgeNumber)
            .waitFor(
                [&](const CapturedDatagram& datagram) {
                    return datagram.type() == type && datagram.sender() == sender &&
                        (destination.empty() || datagram.destination == destination);
                },
                timeoutMs, from);
    if (!found)
        fail("no datagram of type " + std::to_string(type) + " from " + sender +
             (destination.empty() ? "" : " to " + destination) + " on bridge " +
             std::to_string(bridgeNumber) + " within " + seconds(timeoutMs));
    return *found;
}
