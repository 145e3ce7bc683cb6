// The stage of every end-to-end scenario: machines of a simulated LAN, each a host of a test
// network running the built program, all on one virtual desktop, watched on their bridges.
// The scenarios act as a user would (pointer and keys sent to the X server) and read what a
// user sees: windows, their titles, places and sizes, screenshots; and what crosses the wire.
//
// Steps that cannot be carried out throw StepFailed, which ends the scenario as failed; the
// machines, the network and the desktop are taken down in every case.
#pragma once

#include "platform/resources.h"
#include "support/bridge_capture.h"
#include "support/program_instance.h"
#include "support/test_desktop.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class StepFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What one machine of the simulated LAN runs.
struct MachinePlan {
    std::string name;
    // The bridges its host sits on: "1", "2" or "12" (see TestHost).
    std::string networks = "1";
    // Whether its user has saved the hosts window's place before: the preferences file then
    // holds it. Without one, the program starts with no preferences file at all.
    bool placed = true;
};

// The program's datagram types, as they cross the wire.
enum WireType { PRESENCE = 0, CHAT = 1, RING = 2, INFO_REQUEST = 12, INFO_REPLY = 13 };

using WindowTest = std::function<bool(const DesktopWindow&)>;

// What a hosts window shows at one moment: where its list stands and its rows of text.
struct HostsListView {
    DesktopWindow window;
    ScreenRect listArea; // inside the list's frame
    ScreenImage picture; // of the list area
    std::vector<InkBand> lines;
};

// Where a control stands in a dialog template, in dialog units, and the template's size.
struct DialogLayout {
    int templateWidth;
    int templateHeight;
    double left;
    double top;
    double width;
    double height;

    double centreX() const { return left + width / 2; }
    double centreY() const { return top + height / 2; }
};

// One of the program's own dialog templates, and a control of one, as its resources define
// them; the scenario fails when there is no such template or control.
const DialogTemplate& programDialog(WORD dialog);
DialogLayout dialogLayout(WORD dialog, int control);
// The popup that one of the program's menus shows, as its resources define it.
const MenuTemplate& programPopup(WORD menu);
// The history of a chat window, as far down as the button row, which the template lets the
// history overlap.
DialogLayout chatHistory();
// The list of an info window.
DialogLayout infoList();

// The three items of the host menu, top to bottom.
enum HostMenuItem { CHAT_ITEM = 0, RING_ITEM = 1, INFO_ITEM = 2 };

// The items of the tray menu, top to bottom, the separator before "Exit" not counted.
enum TrayMenuItem {
    PLAY_WAVE_ITEM = 0,
    HIDE_HOSTS_ITEM = 1,
    NETWORK_INTERFACE_ITEM = 2,
    SAVE_PREFERENCES_ITEM = 3,
    ABOUT_ITEM = 4,
    EXIT_ITEM = 5,
};

class SimulatedLan : public testing::Test {
protected:
    static constexpr int WINDOW_TIMEOUT_MS = 10000;

    // Three machines, one of them on both networks.
    static const std::vector<MachinePlan> THREE_MACHINES;

    void SetUp() override;

    // Makes the network, starts the program on every machine and waits until each shows its
    // hosts window and has its icon in the notification area.
    void startLan(const std::vector<MachinePlan>& plans);
    // The two halves of that: starting, and waiting for what every machine shows.
    void launchLan(const std::vector<MachinePlan>& plans);
    void awaitLanShown();
    ProgramInstance& machine(const std::string& name);
    BridgeCapture& bridge(int number);

    // The windows of a machine that pass the test, now.
    std::vector<DesktopWindow> windowsOf(const ProgramInstance& machine,
                                         const WindowTest& test) const;
    DesktopWindow awaitWindow(const ProgramInstance& machine, const std::string& what,
                              const WindowTest& test, int timeoutMs = WINDOW_TIMEOUT_MS) const;
    // Waits for a window of any other process on the desktop.
    DesktopWindow awaitWindowOf(pid_t pid, const std::string& what, const WindowTest& test,
                                int timeoutMs = WINDOW_TIMEOUT_MS) const;
    void awaitNoWindow(const ProgramInstance& machine, const std::string& what,
                       const WindowTest& test, int timeoutMs = WINDOW_TIMEOUT_MS) const;
    static WindowTest shownTitled(const std::string& title);
    static WindowTest titled(const std::string& title);
    // Splash panels and tooltips by the window type the toolkit gives them.
    WindowTest shownOfType(const std::string& type) const;
    // Popup menus: shown windows that the window manager leaves alone, other than the icon in
    // the notification area and tooltips.
    WindowTest shownMenu() const;

    DesktopWindow hostsWindow(const ProgramInstance& machine) const;
    bool hostsWindowShown(const ProgramInstance& machine) const;
    DesktopWindow trayIcon(const ProgramInstance& machine) const;

    // The machine's hosts list as the screen shows it now.
    HostsListView viewHostsList(const ProgramInstance& machine) const;
    // Waits until the list shows that many lines and the window's height fits them.
    HostsListView awaitListedLines(const ProgramInstance& machine, int lines,
                                   int timeoutMs = 15000);
    void awaitEveryList(int lines);
    // The height of one line of a hosts list, measured on the screen from a list of two or
    // more lines: the distance from one line's text to the next's.
    int lineHeight() const;

    // Reads which host stands on each line of the machine's list, through the info window that
    // each line's "Info" opens, titled with the name of the host asked, closing each in turn.
    void awaitNamesInOrder(const ProgramInstance& machine, const std::vector<std::string>& names);

    // Selects a line of the hosts list with the mouse; the host menu opens at the pointer.
    DesktopWindow selectLine(const ProgramInstance& machine, int line);
    void chooseHostMenuItem(const ProgramInstance& machine, const DesktopWindow& menu,
                            HostMenuItem item);
    // Left click on the machine's icon in the notification area; the tray menu opens.
    DesktopWindow openTrayMenu(const ProgramInstance& machine);
    // Walks the open tray menu with the keyboard, as far down as the item, and chooses it
    // with Return.
    void chooseTrayItem(const ProgramInstance& machine, TrayMenuItem item);
    // How the menu looks, with the pointer moved off it so that no item is lit.
    ScreenImage menuPicture(const DesktopWindow& menu);
    void awaitMenuClosed(const ProgramInstance& machine);

    // A point inside a dialog, given in the dialog units of its template, on the screen.
    static int dialogX(const DesktopWindow& dialog, int templateWidth, double units);
    static int dialogY(const DesktopWindow& dialog, int templateHeight, double units);

    // The chat window with the host on that line of the machine's list, opened from the host
    // menu's "Chat".
    DesktopWindow openChat(const ProgramInstance& machine, int line, const std::string& peer);
    // Clicks into the chat window's input line, types the text and sends it with Enter.
    void sendChatLine(const DesktopWindow& chat, const std::string& text);
    void pressRingButton(const DesktopWindow& chat);
    // Clicks the middle of a control of a dialog that shows on the desktop.
    void clickControl(const DesktopWindow& dialog, const DialogLayout& control);
    // The part of a dialog's control that no other window covers, inside the control's frame;
    // the control's place is given in the dialog units of the template.
    ScreenRect uncoveredControl(const ProgramInstance& machine, const DesktopWindow& dialog,
                                const DialogLayout& layout) const;
    // The lines of text that the area shows, waiting until there are that many.
    std::vector<ScreenImage> awaitTextLines(const ProgramInstance& machine, const ScreenRect& area,
                                            std::size_t count);
    std::vector<ScreenImage> awaitChatLines(const ProgramInstance& machine,
                                            const DesktopWindow& chat, std::size_t count);

    // A screenshot of a key moment, kept as NN-what.png in the scenario's folder of the build.
    ScreenImage keepScreenshot(const std::string& what) const;
    // A screenshot only to be read.
    ScreenImage look() const;
    // What the screen shows in the rectangle once it has stopped changing: two looks in a row
    // alike, so that a window just mapped has been painted.
    ScreenImage settledPicture(const ScreenRect& rect) const;
    // The last picture of a window of the machine, taken while it was still shown, looking
    // until it goes.
    ScreenImage lastPictureBeforeItGoes(const ProgramInstance& machine, const std::string& what,
                                        const WindowTest& test,
                                        int timeoutMs = WINDOW_TIMEOUT_MS) const;
    // Whether the rectangle comes to show the same text as the picture, within the time.
    bool awaitPicture(const ScreenRect& rect, const ScreenImage& expected,
                      int timeoutMs = 3000) const;

    // Waits for a datagram of the type from the machine (to the address, when given).
    CapturedDatagram awaitDatagram(int bridgeNumber, WireType type, const std::string& sender,
                                   const std::string& destination = {}, std::size_t from = 0,
                                   int timeoutMs = 10000);

    std::optional<TestDesktop> desktop;
    std::optional<TestNetwork> network;
    std::optional<BridgeCapture> bridge1;
    std::optional<BridgeCapture> bridge2;
    std::deque<ProgramInstance> machines;

private:
    // Keeps what the screen shows when a step fails, and ends the scenario with the reason.
    [[noreturn]] void fail(const std::string& reason) const;

    std::filesystem::path screenshotFolder;
    mutable int screenshotsKept = 0;
    mutable int measuredLineHeight = 0;
};

// The scenarios' fixture, by the name that their ctest entries carry.
using EndToEnd = SimulatedLan;
