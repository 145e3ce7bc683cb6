#include "support/test_desktop.h"

#include "support/display_numbers.h"
#include "support/temporary_folder.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <QList>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/waiting.h"

namespace {

using namespace std::chrono_literals;

constexpr auto START_TIMEOUT = 15s;
constexpr auto POLL_INTERVAL = 20ms;
constexpr int TOOL_TIMEOUT_MS = 30000;
constexpr int STOP_TIMEOUT_MS = 5000;
constexpr int SEARCH_ATTEMPTS = 5;
constexpr const char* TRAY_EMBEDDER_TITLE = "YXTrayEmbedder";
constexpr const char* WINDOW_ID_LABEL = " window id # ";
// Display numbers are taken from a range that desktops of people and CI services leave alone.
constexpr int FIRST_DISPLAY = 120;
constexpr int DISPLAY_RANGE = 800;
// Longer than the double-click intervals of the toolkits (Qt's is 400 ms).
constexpr auto DOUBLE_CLICK_INTERVAL = 700ms;
// The pointer moves in this many steps while it drags, so that the window manager sees motion,
// and at a hand's pace: icewm takes a press and motions that come all at once for a click.
constexpr int DRAG_STEPS = 4;
constexpr const char* DRAG_STEP_SECONDS = "0.1";

// The entries of a space-separated list of the desktop's set-up.
std::vector<std::string> listed(const char* text)
{
    std::vector<std::string> entries;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        entries.push_back(word);
    return entries;
}

bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = START_TIMEOUT)
{
    return waitFor(condition, timeout, POLL_INTERVAL);
}

std::string hexId(unsigned long id)
{
    std::ostringstream text;
    text << "0x" << std::hex << id;
    return text.str();
}

// The text between the first and the last double quote of a line, or "" without quotes.
std::string textInQuotes(const std::string& line)
{
    std::size_t first = line.find('"');
    std::size_t last = line.rfind('"');
    if (first == std::string::npos || last == first)
        return {};
    return line.substr(first + 1, last - first - 1);
}

// The number after "label" on a line of xwininfo's report, when the line starts with it.
bool readNumber(const std::string& line, const std::string& label, int& number)
{
    std::size_t at = line.find(label);
    if (at == std::string::npos || line.find_first_not_of(' ') != at)
        return false;
    number = std::stoi(line.substr(at + label.size()));
    return true;
}

// The value of a property from xprop's report: "NAME(TYPE) = value", "NAME(TYPE): window id #
// value" for a window, or "NAME(TYPE):" with the fields of a structure such as the size hints
// on the lines below; "NAME:  not found." when the window has none.
std::string propertyValue(const std::string& report)
{
    // The type ends at the first parenthesis: a value may hold parentheses of its own.
    std::size_t at = report.find(')');
    if (at == std::string::npos)
        return {};
    ++at;
    if (report.compare(at, 3, " = ") == 0)
        at += 3;
    else if (report.compare(at, 1, ":") == 0)
        ++at;
    else
        return {};
    if (report.compare(at, std::strlen(WINDOW_ID_LABEL), WINDOW_ID_LABEL) == 0)
        at += std::strlen(WINDOW_ID_LABEL);
    std::string value = report.substr(at);
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

DesktopWindow parseWindowReport(unsigned long id, const std::string& report)
{
    DesktopWindow window;
    window.id = id;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("xwininfo: Window id:") != std::string::npos)
            window.title = textInQuotes(line);
        else if (const std::size_t at = line.find("Parent window id: "); at != std::string::npos) {
            window.parent = std::stoul(line.substr(at + 18), nullptr, 16);
            window.parentTitle = textInQuotes(line);
        } else if (line.find("Map State:") != std::string::npos)
            window.viewable = line.find("IsViewable") != std::string::npos;
        else if (line.find("Override Redirect State:") != std::string::npos)
            window.overrideRedirect = line.find("yes") != std::string::npos;
        else if (!readNumber(line, "Absolute upper-left X:", window.rect.x) &&
                 !readNumber(line, "Absolute upper-left Y:", window.rect.y) &&
                 !readNumber(line, "Width:", window.rect.width))
            readNumber(line, "Height:", window.rect.height);
    }
    return window;
}

// The notification area is ready once its selection has an owner: a tray icon added before
// that finds no notification area. No command-line tool reports selection owners, so the
// client library is asked directly; it is loaded here so that the tests need no X headers.
class SelectionProbe {
public:
    SelectionProbe() : library_(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL)) { }
    ~SelectionProbe()
    {
        if (library_ != nullptr)
            dlclose(library_);
    }
    SelectionProbe(const SelectionProbe&) = delete;
    SelectionProbe& operator=(const SelectionProbe&) = delete;

    bool hasOwner(const std::string& display, const char* selection) const
    {
        using OpenDisplay = void* (*)(const char*);
        using InternAtom = unsigned long (*)(void*, const char*, int);
        using GetSelectionOwner = unsigned long (*)(void*, unsigned long);
        using CloseDisplay = int (*)(void*);
        if (library_ == nullptr)
            return false;
        auto open = reinterpret_cast<OpenDisplay>(dlsym(library_, "XOpenDisplay"));
        auto intern = reinterpret_cast<InternAtom>(dlsym(library_, "XInternAtom"));
        auto owner = reinterpret_cast<GetSelectionOwner>(dlsym(library_, "XGetSelectionOwner"));
        auto close = reinterpret_cast<CloseDisplay>(dlsym(library_, "XCloseDisplay"));
        if (open == nullptr || intern == nullptr || owner == nullptr || close == nullptr)
            return false;
        void* connection = open(display.c_str());
        if (connection == nullptr)
            return false;
        bool owned = owner(connection, intern(connection, selection, 0)) != 0;
        close(connection);
        return owned;
    }

private:
    void* library_;
};

// The command that runs a program of the desktop: as root, in a network namespace of its own.
std::vector<std::string> apart(const std::vector<std::string>& command)
{
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec \"$@\" 2>&1", "sh"};
    if (geteuid() == 0)
        shell.insert(shell.end(), {"unshare", "--net"});
    shell.insert(shell.end(), command.begin(), command.end());
    return shell;
}

} // namespace

TestDesktop::TestDesktop(WindowManager windowManager)
    : home_(makeTemporaryFolder("quillmere-desktop"))
{
    if (!startServer())
        return;
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"))
        formerPlatform_ = platform;
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (windowManager == WindowManager::Icewm)
        startWindowManager();
}

TestDesktop::~TestDesktop()
{
    if (!display_.empty()) {
        unsetenv("DISPLAY");
        if (formerPlatform_)
            setenv("QT_QPA_PLATFORM", formerPlatform_->c_str(), 1);
        else
            unsetenv("QT_QPA_PLATFORM");
    }
    stop(windowManager_);
    if (!stop(server_))
        freeDisplay();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
}

void TestDesktop::freeDisplay()
{
    if (displayNumber_ >= 0)
        freeDisplayFiles(displayNumber_, serverPid_);
    displayNumber_ = -1;
}

void TestDesktop::endDisplay()
{
    if (server_)
        server_->kill();
    server_.reset();
    freeDisplay();
}

bool TestDesktop::startServer()
{
    const std::string geometry = std::to_string(SCREEN_WIDTH) + "x" +
        std::to_string(SCREEN_HEIGHT) + "x" + std::to_string(desktop_setup::SCREEN_DEPTH);
    const int number = startOnFreeDisplay(FIRST_DISPLAY, DISPLAY_RANGE, [&](int free) {
        std::vector<std::string> command = {"Xvfb", ":" + std::to_string(free), "-screen", "0",
                                            geometry};
        const std::vector<std::string> options = listed(desktop_setup::SERVER_OPTIONS);
        command.insert(command.end(), options.begin(), options.end());
        server_.emplace(startProcess(apart(command)));
        return server_->pid();
    });
    if (number < 0) {
        failure_ = "no X server on a free display number (is the xvfb package installed?): " +
            (server_ ? server_->output() : "none free");
        stop(server_);
        return false;
    }
    displayNumber_ = number;
    serverPid_ = server_->pid();
    display_ = "unix:" + std::to_string(number);
    return true;
}

bool TestDesktop::startWindowManager()
{
    if (display_.empty())
        return false;
    std::filesystem::create_directories(home_ / ".icewm");
    std::ofstream preferences(home_ / ".icewm" / "preferences");
    for (const std::string& preference : listed(desktop_setup::WINDOW_MANAGER_PREFERENCES))
        preferences << preference << "\n";
    preferences.close();
    windowManager_.emplace(
        startClient({desktop_setup::WINDOW_MANAGER}, {"HOME=" + home_.string()}));
    if (waitUntil([&] { return windowManager_->wait(0) != -1 || notificationAreaReady(); }) &&
        windowManager_->wait(0) == -1)
        return true;
    failure_ = "the window manager did not bring up its notification area (is the icewm package "
               "installed?): " +
        windowManager_->output();
    return false;
}

bool TestDesktop::addMonitor(const ScreenRect& area)
{
    // xrandr takes a monitor's size in millimetres too: those of 96 dots to the inch.
    const auto withMillimetres = [](int pixels) {
        return std::to_string(pixels) + "/" + std::to_string(pixels * 254 / 960);
    };
    const std::string geometry = withMillimetres(area.width) + "x" + withMillimetres(area.height) +
        "+" + std::to_string(area.x) + "+" + std::to_string(area.y);
    const int count = monitors_ + 1;
    // The first monitor takes the virtual screen's one output, which is the primary one, from
    // the monitor that the server made for the whole screen.
    run({"xrandr", "--setmonitor", "MONITOR" + std::to_string(count), geometry,
         monitors_ == 0 ? "screen" : "none"});
    if (run({"xrandr", "--listmonitors"}).find("Monitors: " + std::to_string(count)) ==
        std::string::npos)
        return false;
    monitors_ = count;
    return true;
}

bool TestDesktop::notificationAreaReady() const
{
    static const SelectionProbe probe;
    return probe.hasOwner(display_, "_NET_SYSTEM_TRAY_S0");
}

bool TestDesktop::stop(std::optional<HostProcess>& process)
{
    if (!process)
        return true;
    if (process->wait(0) == -1)
        ::kill(process->pid(), SIGTERM);
    bool ended = process->wait(STOP_TIMEOUT_MS) != -1;
    process.reset();
    return ended;
}

HostProcess TestDesktop::startClient(const std::vector<std::string>& command,
                                     const std::vector<std::string>& environment) const
{
    std::vector<std::string> variables = clientEnvironment();
    variables.insert(variables.end(), environment.begin(), environment.end());
    return startProcess(apart(command), variables);
}

std::vector<std::string> TestDesktop::clientEnvironment() const
{
    std::vector<std::string> variables = listed(desktop_setup::CLIENT_ENVIRONMENT);
    variables.insert(variables.begin(), "DISPLAY=" + display_);
    return variables;
}

std::string TestDesktop::run(const std::vector<std::string>& command, bool withErrors) const
{
    std::vector<std::string> shell = {
        "/bin/sh", "-c", withErrors ? "exec \"$@\" 2>&1" : "exec \"$@\" 2>/dev/null", "sh"};
    shell.insert(shell.end(), command.begin(), command.end());
    HostProcess tool = startProcess(shell, {"DISPLAY=" + display_});
    if (tool.wait(TOOL_TIMEOUT_MS) == -1)
        return {};
    return tool.output();
}

std::vector<DesktopWindow> TestDesktop::windowsFound(const std::vector<std::string>& search) const
{
    // The search walks every window on the screen; one that goes meanwhile (a menu closing)
    // makes it fail with an X error, and then it is made again.
    std::string found;
    for (int attempt = 0; attempt < SEARCH_ATTEMPTS; ++attempt) {
        found = run(search, true);
        if (found.find_first_not_of("0123456789\n") == std::string::npos)
            break;
    }
    std::vector<DesktopWindow> windows;
    std::istringstream lines(found);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (std::optional<DesktopWindow> window = this->window(std::stoul(line)))
            windows.push_back(*window);
    }
    return windows;
}

std::vector<DesktopWindow> TestDesktop::windowsOf(pid_t pid) const
{
    return windowsFound({"xdotool", "search", "--pid", std::to_string(pid)});
}

std::vector<DesktopWindow> TestDesktop::windowsTitled(const std::string& title) const
{
    return windowsFound({"xdotool", "search", "--name", "^" + title + "$"});
}

// In the tree, the first window line after an embedder's is the icon's.
std::vector<DesktopWindow> TestDesktop::trayIcons() const
{
    std::istringstream tree(run({"xwininfo", "-root", "-tree"}));
    std::vector<DesktopWindow> icons;
    bool afterEmbedder = false;
    for (std::string line; std::getline(tree, line);) {
        std::istringstream words(line);
        std::string id;
        words >> id;
        if (id.rfind("0x", 0) != 0)
            continue;
        if (afterEmbedder)
            if (std::optional<DesktopWindow> icon = window(std::stoul(id, nullptr, 16)))
                icons.push_back(*icon);
        afterEmbedder =
            line.find(std::string("\"") + TRAY_EMBEDDER_TITLE + "\"") != std::string::npos;
    }
    return icons;
}

bool TestDesktop::isTrayIcon(const DesktopWindow& window)
{
    return window.parentTitle == TRAY_EMBEDDER_TITLE;
}

bool TestDesktop::isShownMenu(const DesktopWindow& window) const
{
    return window.viewable && window.overrideRedirect && !isTrayIcon(window) &&
        property(window.id, "_NET_WM_WINDOW_TYPE").find("TOOLTIP") == std::string::npos;
}

std::vector<DesktopWindow> TestDesktop::menusOf(pid_t pid) const
{
    std::vector<DesktopWindow> menus;
    for (const DesktopWindow& window : windowsOf(pid))
        if (isShownMenu(window))
            menus.push_back(window);
    return menus;
}

std::optional<DesktopWindow> TestDesktop::awaitMenu(pid_t pid,
                                                    std::chrono::milliseconds timeout) const
{
    std::vector<DesktopWindow> menus;
    const bool shown = waitUntil([&] { return !(menus = menusOf(pid)).empty(); }, timeout);
    if (!shown)
        return std::nullopt;
    return menus.front();
}

std::optional<DesktopWindow> TestDesktop::window(unsigned long id) const
{
    std::string report = run({"xwininfo", "-id", hexId(id), "-stats", "-tree"});
    if (report.find("Map State:") == std::string::npos)
        return std::nullopt;
    return parseWindowReport(id, report);
}

std::string TestDesktop::property(unsigned long id, const std::string& name) const
{
    return propertyValue(run({"xprop", "-id", hexId(id), name}));
}

std::optional<ScreenRect> TestDesktop::frame(const DesktopWindow& window) const
{
    // Left, right, top, bottom.
    std::istringstream extents(property(window.id, "_NET_FRAME_EXTENTS"));
    int left = 0, right = 0, top = 0, bottom = 0;
    char comma = 0;
    if (!window.viewable || !(extents >> left >> comma >> right >> comma >> top >> comma >> bottom))
        return std::nullopt;
    const ScreenRect& client = window.rect;
    return ScreenRect{client.x - left, client.y - top, client.width + left + right,
                      client.height + top + bottom};
}

std::vector<unsigned long> TestDesktop::stackingOrder() const
{
    std::istringstream ids(propertyValue(run({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"})));
    std::vector<unsigned long> order;
    for (std::string id; std::getline(ids, id, ',');)
        order.push_back(std::stoul(id, nullptr, 16));
    return order;
}

void TestDesktop::movePointer(int x, int y) const
{
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void TestDesktop::click(int x, int y, int button) const
{
    if (x == lastClickX_ && y == lastClickY_)
        std::this_thread::sleep_until(lastClick_ + DOUBLE_CLICK_INTERVAL);
    lastClick_ = std::chrono::steady_clock::now();
    lastClickX_ = x;
    lastClickY_ = y;
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click",
         std::to_string(button)});
}

void TestDesktop::click(const DesktopWindow& window, int x, int y, int button) const
{
    click(window.rect.x + x, window.rect.y + y, button);
}

void TestDesktop::drag(int fromX, int fromY, int toX, int toY) const
{
    std::vector<std::string> command = {
        "xdotool", "mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"};
    for (int step = 1; step <= DRAG_STEPS; ++step) {
        int x = fromX + (toX - fromX) * step / DRAG_STEPS;
        int y = fromY + (toY - fromY) * step / DRAG_STEPS;
        command.insert(
            command.end(),
            {"sleep", DRAG_STEP_SECONDS, "mousemove", std::to_string(x), std::to_string(y)});
    }
    command.insert(command.end(), {"mouseup", "1"});
    run(command);
}

void TestDesktop::pressKeys(const std::vector<std::string>& keys) const
{
    std::vector<std::string> command = {"xdotool", "key", "--delay", "60"};
    command.insert(command.end(), keys.begin(), keys.end());
    run(command);
}

void TestDesktop::pressKeysIn(const DesktopWindow& window,
                              const std::vector<std::string>& keys) const
{
    std::vector<std::string> command = {
        "xdotool", "windowactivate", "--sync", std::to_string(window.id), "key", "--delay", "60"};
    command.insert(command.end(), keys.begin(), keys.end());
    run(command);
}

void TestDesktop::sendKeysTo(const DesktopWindow& window,
                             const std::vector<std::string>& keys) const
{
    std::vector<std::string> command = {"xdotool", "key",      "--delay",
                                        "60",      "--window", std::to_string(window.id)};
    command.insert(command.end(), keys.begin(), keys.end());
    run(command);
}

void TestDesktop::activate(const DesktopWindow& window) const
{
    run({"xdotool", "windowactivate", "--sync", std::to_string(window.id)});
}

namespace {

std::u32string codePointsOf(const std::string& utf8)
{
    const QList<uint> characters = QString::fromStdString(utf8).toUcs4();
    return std::u32string(characters.begin(), characters.end());
}

std::string keysymName(char32_t character)
{
    char name[16];
    std::snprintf(name, sizeof name, "U%04X", static_cast<unsigned>(character));
    return name;
}

} // namespace

// Keys at the top of the keycode range, which the test desktop's keyboard does not need.
void TestDesktop::bindKeysFor(const std::u32string& characters) const
{
    constexpr int LAST_KEYCODE = 255;
    constexpr auto KEYMAP_SETTLE = std::chrono::milliseconds(500);
    bool bound = false;
    for (char32_t character : characters) {
        if (character < 0x80 || boundKeys_.count(character))
            continue;
        const int keycode = LAST_KEYCODE - static_cast<int>(boundKeys_.size());
        const std::string name = keysymName(character);
        run({"xmodmap", "-e", "keycode " + std::to_string(keycode) + " = " + name + " " + name});
        boundKeys_[character] = keycode;
        bound = true;
    }
    // Clients take the changed keyboard map in when they next read their events.
    if (bound)
        std::this_thread::sleep_for(KEYMAP_SETTLE);
}

// xdotool types a character that the keyboard map lacks by putting it on a spare key for that
// one press and taking it off at once: a client slow to take the changed map in reads the
// press with the old map and loses the character. Characters beyond ASCII are put on keys of
// their own first, and pressed by their key; the map stays as it is while the text is typed.
void TestDesktop::typeText(const std::string& text) const
{
    const std::u32string characters = codePointsOf(text);
    bindKeysFor(characters);
    std::string ascii;
    auto typeAscii = [&] {
        if (!ascii.empty())
            run({"xdotool", "type", "--delay", "40", "--", ascii});
        ascii.clear();
    };
    for (char32_t character : characters) {
        if (character < 0x80) {
            ascii += static_cast<char>(character);
            continue;
        }
        typeAscii();
        run({"xdotool", "key", "--delay", "40", keysymName(character)});
    }
    typeAscii();
}

ScreenImage TestDesktop::screenshot(const std::filesystem::path& png) const
{
    std::filesystem::create_directories(png.parent_path());
    run({"import", "-window", "root", "png:" + png.string()});
    return ScreenImage::load(png);
}
