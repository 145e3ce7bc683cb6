// The stage of the mixed-LAN scenarios: Linux copies of the program (as the end-to-end
// scenarios run them) and copies of the Windows build under Wine, each in a host of one test
// network, all on one shared desktop, watched on the bridges. Linux copies are read from the
// screen; Wine copies through the window probe, which reads their controls' own text.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "support/simulated_lan.h"
#include "support/wine_machine.h"

// What one machine runs: the Linux build, or the Windows build under Wine.
struct MixedMachinePlan {
    std::string name;
    bool wine = false;
    // For a Wine copy: what its per-user preferences file holds before it starts, if anything;
    // by default the hosts window's place, as the Linux copies have theirs.
    std::string userPreferences = PLACED;
    std::string windowsPreferences = {};       // the Windows directory's file, if anything
    std::string networks = "1";                // the bridges its host sits on, as TestHost has them
    std::vector<std::string> environment = {}; // further NAME=VALUE entries, such as a locale
    int dpi = 96;                              // for a Wine copy: the display's resolution

    static constexpr const char* PLACED = "placed";
};

class MixedLan : public SimulatedLan {
protected:
    static constexpr int WINE_TIMEOUT_MS = 20000;

    void SetUp() override;

    // Makes the network, starts every machine and waits until each shows its hosts window.
    void startMixedLan(const std::vector<MixedMachinePlan>& plans);
    // The usual LAN: LINA on Linux and WINB under Wine; returns once WINB lists both.
    void startLinuxAndWine();
    WineMachine& wineMachine(const std::string& name);

    // Where the saved places put the hosts windows: the Linux copies' in one column, as the
    // end-to-end scenarios place them, the Wine copies' in a column left of it; one machine
    // below the other, so that their windows never cover each other.
    static constexpr int LINUX_PLACE_X = 1100;
    static constexpr int WINE_PLACE_X = 600;
    static int placeY(int host) { return FIRST_PLACE_Y + PLACE_SPACING * (host - 1); }

    ProbeAnswer probe(const WineMachine& machine, const std::vector<std::string>& arguments);
    // Waits until the probe's answer is the expected one; fails the scenario otherwise.
    void awaitProbe(const WineMachine& machine, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& expected, int timeoutMs = WINE_TIMEOUT_MS);
    // Waits until the window with that title exists, and returns the probe's answer about it.
    ProbeAnswer awaitWineWindow(const WineMachine& machine,
                                const std::vector<std::string>& arguments,
                                int timeoutMs = WINE_TIMEOUT_MS);

    // Clicks a line of a Wine copy's hosts list, as a user does; the host menu opens at the
    // pointer, and the item is chosen with the keyboard.
    void chooseWineHostMenuItem(const WineMachine& machine, int line, HostMenuItem item);
    // The Wine copy's icon in the notification area, clicked: its tray menu opens; the item
    // is chosen with the keyboard.
    void chooseWineTrayItem(const WineMachine& machine, TrayMenuItem item, int button = 1);
    // Clicks the Wine copy's icon in the notification area with the button (1 left, 3 right)
    // and returns the menu that opens; fails the scenario when none does.
    DesktopWindow openWineTrayMenu(const WineMachine& machine, int button);
    // Opens the tray menu's "Network Interface" submenu and clicks its item on that line.
    void chooseWineInterface(const WineMachine& machine, int line);
    // Clicks into a Wine chat window's input line, types the text (or, beyond ASCII, which
    // the keyboard of the desktop has not, pastes it) and sends it with Enter.
    void sendWineChatLine(const WineMachine& machine, const std::string& peer,
                          const std::string& text);

    // Clicks the control of a Wine window and waits until the window has the focus.
    void clickIntoWineWindow(const WineMachine& machine, const std::string& title, int id);
    // Closes a Wine chat window with Esc, as a user does.
    void closeWineChat(const WineMachine& machine, const std::string& peer);

    // Clicks the middle of what the probe gave the place of.
    void clickAt(const ProbeAnswer& place);
    // The menu that a Wine copy shows, waiting up to timeoutMs for one.
    std::optional<DesktopWindow> wineMenu(pid_t pid, int timeoutMs) const;
    void awaitNoWineMenu(pid_t pid) const;

    WineTools tools;
    std::deque<WineMachine> wineMachines;

private:
    static constexpr int FIRST_PLACE_Y = 20;
    static constexpr int PLACE_SPACING = 240;
    // Keeps what the screen shows and ends the scenario with the reason.
    [[noreturn]] void failStep(const std::string& reason) const;
    void clickWineTrayIcon(const WineMachine& machine, int button = 1);
    // Wine's menus take keys only while their owner is the foreground window, which the
    // window manager may hand elsewhere after a click: items are clicked, on the ink band of
    // their text.
    void chooseWineMenuItem(pid_t pid, const DesktopWindow& menu, std::size_t band);
};
