// What a desktop expects of the program: its icon on every window, and a command line that
// answers --help (-h) and --version, hands Qt the options that Qt documents for every program,
// refuses anything else, and says in one line why there is no display or compositor.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/process_handles.h"
#include "app/program_icon.h"
#include "app/splash_panel.h"
#include "hosts/host_table.h"
#include "platform/user/icon_handle.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"
#include "support/child_process.h"
#include "support/config_home.h"
#include "support/program_in_process.h"
#include "support/program_instance.h"
#include "support/temporary_folder.h"
#include "support/test_desktop.h"
#include "support/test_network.h"
#include "support/waiting.h"
#include "talk/chat_windows.h"
#include "talk/info_windows.h"

namespace {

using inprocess::onGui;
using namespace std::chrono_literals;

QImage pictureOf(const QIcon& icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool carriesProgramIcon(HWND window)
{
    Window* found = findWindow(window);
    if (found == nullptr || found->widget == nullptr)
        return false;
    return pictureOf(found->widget->windowIcon()) == pictureOf(programIcon()->icon);
}

TEST(DesktopManners, EveryWindowCarriesTheProgramIcon)
{
    EXPECT_EQ(inprocess::runWithoutNetwork([] {
                  onGui([] {
                      hostTable.addOrUpdate("BEDROOM", 0x0200a8c0, 0);
                      openChatWindow("BEDROOM");
                      openInfoWindow("BEDROOM", "On since today\nLinux");
                      showSplash();
                  });
                  EXPECT_TRUE(onGui([] { return carriesProgramIcon(hostsWindow); }));
                  EXPECT_TRUE(onGui([] { return carriesProgramIcon(splashPanel); }));
                  EXPECT_TRUE(onGui([] {
                      return carriesProgramIcon(chatSlots[findChatSlot("BEDROOM")].window);
                  }));
                  EXPECT_TRUE(onGui([] {
                      return carriesProgramIcon(infoSlots[findInfoSlot("BEDROOM")].window);
                  }));
              }),
              0);
}

// The X window of a window of the program, 0 while it has none.
unsigned long nativeWindow(HWND window)
{
    return onGui([window] {
        Window* found = findWindow(window);
        return found != nullptr && found->widget != nullptr && found->widget->isVisible()
            ? static_cast<unsigned long>(found->widget->winId())
            : 0ul;
    });
}

// "About..." comes above every window of the program, the chat windows included, which stay on
// top as the hosts window that owns them does.
TEST(DesktopManners, AboutComesAboveEveryWindow)
{
    TestDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    ConfigHome home;
    EXPECT_EQ(inprocess::runWithoutNetwork([&] {
                  // The start-up panel goes on the second tick; About then brings a new one.
                  inprocess::tick();
                  inprocess::tick();
                  ASSERT_EQ(onGui([] { return splashPanel; }), nullptr);
                  onGui([] {
                      hostTable.addOrUpdate("BEDROOM", 0x0200a8c0, 0);
                      openChatWindow("BEDROOM");
                  });
                  const unsigned long hosts = nativeWindow(onGui([] { return hostsWindow; }));
                  const unsigned long chat =
                      nativeWindow(onGui([] { return chatSlots[findChatSlot("BEDROOM")].window; }));
                  auto stackedAt = [&](unsigned long window) {
                      const std::vector<unsigned long> order = desktop.stackingOrder();
                      return std::find(order.begin(), order.end(), window) - order.begin();
                  };
                  ASSERT_TRUE(waitFor([&] {
                      const auto size = static_cast<long>(desktop.stackingOrder().size());
                      return stackedAt(hosts) < size && stackedAt(chat) < size;
                  })) << "the hosts and chat windows never reached the window manager";

                  inprocess::command(IDM_ABOUT);
                  const unsigned long about = nativeWindow(onGui([] { return splashPanel; }));
                  ASSERT_NE(about, 0ul);
                  EXPECT_TRUE(waitFor([&] {
                      const auto at = stackedAt(about);
                      return at < static_cast<long>(desktop.stackingOrder().size()) &&
                          at > stackedAt(hosts) && at > stackedAt(chat);
                  })) << "the About panel is not above the hosts and chat windows";
              }),
              0);
}

struct Ending {
    int status;
    std::string output;
    std::string errors;
};

// Runs the program in a test host, so that nothing it might send leaves the test network,
// with its standard error in a file of its own.
Ending runProgram(TestNetwork& net, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment)
{
    const std::filesystem::path folder = makeTemporaryFolder("quillmere-command-line");
    const std::filesystem::path errors = folder / "errors";
    std::vector<std::string> command = {"env"};
    command.insert(command.end(), environment.begin(), environment.end());
    command.insert(command.end(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$ERRORS\""});
    command.push_back(std::getenv("QUILLMERE_PROGRAM"));
    command.insert(command.end(), arguments.begin(), arguments.end());
    HostProcess process = net.start(1, command,
                                    {"ERRORS=" + errors.string(), "HOME=" + folder.string(),
                                     "XDG_CONFIG_HOME=" + folder.string()});
    Ending ending{process.wait(20000), process.output(), ""};
    std::ifstream file(errors);
    std::stringstream text;
    text << file.rdbuf();
    ending.errors = text.str();
    std::filesystem::remove_all(folder);
    return ending;
}

struct CommandLine {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    int status;
    const char* output;
    const char* errors;
};

constexpr char USAGE[] = "Usage: quillmere [--help | --version] [Qt options]\n";

// The environment entries take the display away; every run ends before any window shows.
const CommandLine commandLines[] = {
    {{"--help"}, {}, 0, USAGE, ""},
    {{"-h"}, {}, 0, USAGE, ""},
    {{"-session", "10d5e3a1b2", "-reverse", "--help"}, {}, 0, USAGE, ""},
    {{"--version"}, {}, 0, "quillmere ", ""},
    {{"-v"}, {}, 2, "", "quillmere: unexpected argument \"-v\" (see quillmere --help)\n"},
    {{"--help", "more"},
     {},
     2,
     "",
     "quillmere: unexpected argument \"more\" (see quillmere --help)\n"},
    {{"--help", "-h"}, {}, 2, "", "quillmere: unexpected argument \"-h\" (see quillmere --help)\n"},
    {{"-session", "10d5e3a1b2", "--bogus"},
     {},
     2,
     "",
     "quillmere: unexpected argument \"--bogus\" (see quillmere --help)\n"},
    {{"--platform", "offscreen"},
     {},
     2,
     "",
     "quillmere: unexpected argument \"--platform\" (see quillmere --help)\n"},
    {{"-platform"}, {}, 2, "", "quillmere: option \"-platform\" needs a value\n"},
    // A value is taken whole, even one that looks like an option.
    {{"-qwindowtitle", "--help", "-display"},
     {},
     2,
     "",
     "quillmere: option \"-display\" needs a value\n"},
    {{"-display", ":987"},
     {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"},
     1,
     "",
     "quillmere: cannot open the display \":987\"\n"},
    // The command line's platform goes before the environment's, as in Qt.
    {{"-platform", "xcb", "-display", ":987"},
     {"QT_QPA_PLATFORM=offscreen"},
     1,
     "",
     "quillmere: cannot open the display \":987\"\n"},
    {{"-platform", "wayland"},
     {"XDG_RUNTIME_DIR=/nonexistent-quillmere", "WAYLAND_DISPLAY=wayland-none"},
     1,
     "",
     "quillmere: cannot reach the Wayland compositor at \"/nonexistent-quillmere/wayland-none\"\n"},
    // Wayland is the only desktop at hand: the program goes there, or says why it cannot.
    {{},
     {"-u", "DISPLAY", "-u", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR=/nonexistent-quillmere",
      "WAYLAND_DISPLAY=wayland-none"},
     1,
     "",
     "quillmere: cannot reach the Wayland compositor at \"/nonexistent-quillmere/wayland-none\"\n"},
    {{},
     {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"},
     1,
     "",
     "quillmere: no display to show on (DISPLAY is not set)\n"},
    {{},
     {"-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb", "DISPLAY=:987"},
     1,
     "",
     "quillmere: cannot open the display \":987\"\n"},
};

TEST(DesktopManners, CommandLineIsAnsweredOrRefusedAndNoDisplayIsSaidInOneLine)
{
    if (std::getenv("QUILLMERE_PROGRAM") == nullptr)
        GTEST_SKIP() << "QUILLMERE_PROGRAM is not set: run the tests through ctest";
    TestNetwork net({{"quill-manners"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    for (const CommandLine& line : commandLines) {
        const Ending ending = runProgram(net, line.arguments, line.environment);
        std::string shown = line.arguments.empty() ? "(no arguments)" : "";
        for (const std::string& argument : line.arguments)
            shown += argument + " ";
        EXPECT_EQ(ending.status, line.status) << shown;
        EXPECT_EQ(ending.output.substr(0, std::string(line.output).size()), line.output) << shown;
        EXPECT_EQ(ending.errors, line.errors) << shown;
    }
}

// Qt takes its own options: the hosts window shows on the display that -display names and with
// the platform that -platform names, whatever the environment says, also with the options that
// an X session manager (-session) or a user adds.
TEST(DesktopManners, QtOptionsReachQt)
{
    TestNetwork net({{"QTOPTIONS"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    TestDesktop desktop(TestDesktop::WindowManager::None);
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    std::string display;
    for (const std::string& entry : desktop.clientEnvironment())
        if (entry.starts_with("DISPLAY="))
            display = entry.substr(std::strlen("DISPLAY="));
    ASSERT_FALSE(display.empty());
    const std::vector<std::vector<std::string>> argumentLists = {
        {"-platform", "xcb", "-display", display},
        {"-session", "10d5e3a1b2c3000", "-platform", "xcb", "-display", display},
        {"-platform", "xcb", "-display", display, "-reverse", "-style", "Fusion", "-platformtheme",
         "none", "-widgetcount"},
    };
    for (const std::vector<std::string>& arguments : argumentLists) {
        std::string shown;
        for (const std::string& argument : arguments)
            shown += argument + " ";
        ProgramInstance program("QTOPTIONS", 1);
        program.start(net, {"DISPLAY=:987", "QT_QPA_PLATFORM=offscreen"}, arguments);
        EXPECT_TRUE(waitFor([&] { return !desktop.windowsTitled("Net Hosts").empty(); }, 20s))
            << shown << program.output();
        EXPECT_EQ(program.exitStatus(), -1) << shown << "ended: " << program.output();
        program.kill();
        program.exitStatus(5000);
    }
}

} // namespace
