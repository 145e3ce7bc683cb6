#include "support/shared_desktop.h"

#include "support/display_numbers.h"
#include "support/temporary_folder.h"

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr auto START_TIMEOUT = 15s;
constexpr auto POLL_INTERVAL = 20ms;
constexpr int TOOL_TIMEOUT_MS = 30000;
constexpr int STOP_TIMEOUT_MS = 5000;
constexpr int SEARCH_ATTEMPTS = 5;
// Display numbers are taken from a range that desktops of people and CI services leave alone.
constexpr int FIRST_DISPLAY = 120;
constexpr int DISPLAY_RANGE = 800;
// Longer than the double-click intervals of the toolkits (Qt's is 400 ms).
constexpr auto DOUBLE_CLICK_INTERVAL = 700ms;
// The pointer moves in this many steps while it drags, so that the window manager sees motion.
constexpr int DRAG_STEPS = 4;

// The taskbar shows the notification area and the window buttons only: no clock or monitors
// that change the screen while a test looks at it.
constexpr const char* WINDOW_MANAGER_PREFERENCES = "TaskBarShowClock=0\n"
                                                   "TaskBarShowCPUStatus=0\n"
                                                   "TaskBarShowMEMStatus=0\n"
                                                   "TaskBarShowNetStatus=0\n"
                                                   "TaskBarShowMailboxStatus=0\n"
                                                   "TaskBarShowWorkspaces=0\n"
                                                   "TaskBarEnableSystemTray=1\n";

template <typename Condition>
bool waitUntil(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return true;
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

DesktopWindow parseWindowReport(unsigned long id, const std::string& report)
{
    DesktopWindow window;
    window.id = id;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("xwininfo: Window id:") != std::string::npos)
            window.title = textInQuotes(line);
        else if (line.find("Parent window id:") != std::string::npos)
            window.parentTitle = textInQuotes(line);
        else if (line.find("Map State:") != std::string::npos)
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

} // namespace

SharedDesktop::SharedDesktop()
{
    if (geteuid() != 0) {
        failure_ = "needs root to run the desktop in a network namespace of its own";
        return;
    }
    home_ = makeTemporaryFolder("quillmere-shared-desktop");
    if (!startServer())
        return;
    startWindowManager();
}

SharedDesktop::~SharedDesktop()
{
    stop(windowManager_);
    // A server that had to be killed leaves its lock and socket behind; they are ours.
    if (!stop(server_) && displayNumber_ >= 0) {
        std::error_code ignored;
        std::filesystem::remove(displayLockFile(displayNumber_), ignored);
        std::filesystem::remove(displaySocketFile(displayNumber_), ignored);
    }
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

bool SharedDesktop::startServer()
{
    std::string geometry =
        std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
    const int number = startOnFreeDisplay(FIRST_DISPLAY, DISPLAY_RANGE, [&](int free) {
        server_.emplace(startProcess({"/bin/sh", "-c", "exec unshare --net Xvfb \"$@\" 2>&1", "sh",
                                      ":" + std::to_string(free), "-screen", "0", geometry,
                                      "-nolisten", "tcp", "-noreset"}));
        return server_->pid();
    });
    if (number < 0) {
        failure_ =
            "no X server on a free display number: " + (server_ ? server_->output() : "none free");
        stop(server_);
        return false;
    }
    display_ = "unix:" + std::to_string(number);
    const bool up = waitUntil([&] {
        return server_->wait(0) != -1 || !run({"xwininfo", "-root"}).empty();
    });
    if (up && server_->wait(0) == -1) {
        displayNumber_ = number;
        return true;
    }
    failure_ = "the X server did not start on display " + display_ + ": " + server_->output();
    stop(server_);
    return false;
}

void SharedDesktop::startWindowManager()
{
    std::filesystem::create_directories(home_ / ".icewm");
    std::ofstream(home_ / ".icewm" / "preferences") << WINDOW_MANAGER_PREFERENCES;
    windowManager_.emplace(startClient({"icewm"}, {"HOME=" + home_.string()}));
    if (waitUntil([&] { return windowManager_->wait(0) != -1 || notificationAreaReady(); }) &&
        windowManager_->wait(0) == -1)
        return;
    failure_ =
        "the window manager did not bring up its notification area: " + windowManager_->output();
}

bool SharedDesktop::notificationAreaReady() const
{
    static const SelectionProbe probe;
    return probe.hasOwner(display_, "_NET_SYSTEM_TRAY_S0");
}

bool SharedDesktop::stop(std::optional<HostProcess>& process)
{
    if (!process)
        return true;
    ::kill(process->pid(), SIGTERM);
    bool ended = process->wait(STOP_TIMEOUT_MS) != -1;
    process.reset();
    return ended;
}

HostProcess SharedDesktop::startClient(const std::vector<std::string>& command,
                                       const std::vector<std::string>& environment) const
{
    std::vector<std::string> shell = {"/bin/sh", "-c", "exec unshare --net \"$@\" 2>&1", "sh"};
    shell.insert(shell.end(), command.begin(), command.end());
    std::vector<std::string> variables = clientEnvironment();
    variables.insert(variables.end(), environment.begin(), environment.end());
    return startProcess(shell, variables);
}

std::vector<std::string> SharedDesktop::clientEnvironment() const
{
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
}

std::string SharedDesktop::run(const std::vector<std::string>& command, bool withErrors) const
{
    std::vector<std::string> shell = {
        "/bin/sh", "-c", withErrors ? "exec \"$@\" 2>&1" : "exec \"$@\" 2>/dev/null", "sh"};
    shell.insert(shell.end(), command.begin(), command.end());
    HostProcess tool = startProcess(shell, {"DISPLAY=" + display_});
    if (tool.wait(TOOL_TIMEOUT_MS) == -1)
        return {};
    return tool.output();
}

std::vector<DesktopWindow> SharedDesktop::windowsOf(pid_t pid) const
{
    // The search walks every window on the screen; one that goes meanwhile (a menu closing)
    // makes it fail with an X error, and then it is made again.
    std::string found;
    for (int attempt = 0; attempt < SEARCH_ATTEMPTS; ++attempt) {
        found = run({"xdotool", "search", "--pid", std::to_string(pid)}, true);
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

std::optional<DesktopWindow> SharedDesktop::window(unsigned long id) const
{
    std::string report = run({"xwininfo", "-id", hexId(id), "-stats", "-tree"});
    if (report.find("Map State:") == std::string::npos)
        return std::nullopt;
    return parseWindowReport(id, report);
}

std::string SharedDesktop::property(unsigned long id, const std::string& name) const
{
    std::string line = run({"xprop", "-id", hexId(id), name});
    std::size_t equals = line.find(" = ");
    if (equals == std::string::npos)
        return {};
    std::string value = line.substr(equals + 3);
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

void SharedDesktop::movePointer(int x, int y) const
{
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

void SharedDesktop::click(int x, int y) const
{
    if (x == lastClickX_ && y == lastClickY_)
        std::this_thread::sleep_until(lastClick_ + DOUBLE_CLICK_INTERVAL);
    lastClick_ = std::chrono::steady_clock::now();
    lastClickX_ = x;
    lastClickY_ = y;
    run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

void SharedDesktop::drag(int fromX, int fromY, int toX, int toY) const
{
    std::vector<std::string> command = {
        "xdotool", "mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1"};
    for (int step = 1; step <= DRAG_STEPS; ++step) {
        int x = fromX + (toX - fromX) * step / DRAG_STEPS;
        int y = fromY + (toY - fromY) * step / DRAG_STEPS;
        command.insert(command.end(), {"mousemove", std::to_string(x), std::to_string(y)});
    }
    command.insert(command.end(), {"mouseup", "1"});
    run(command);
}

void SharedDesktop::pressKeys(const std::vector<std::string>& keys) const
{
    std::vector<std::string> command = {"xdotool", "key", "--delay", "60"};
    command.insert(command.end(), keys.begin(), keys.end());
    run(command);
}

void SharedDesktop::typeText(const std::string& text) const
{
    run({"xdotool", "type", "--delay", "40", "--", text});
}

ScreenImage SharedDesktop::screenshot(const std::filesystem::path& png) const
{
    std::filesystem::create_directories(png.parent_path());
    run({"import", "-window", "root", "png:" + png.string()});
    return ScreenImage::load(png);
}
