// The Windows installer under Wine: a silent installation for everyone puts the program under
// Program Files with the machine's Start-menu entry, entry in the list of installed programs
// and a firewall rule; one for the current user alone puts it into the user's own program
// folder with the user's entries and no firewall rule. Either uninstaller takes away what its
// installation made, and leaves the user's preferences file. The pages are gone through with
// the keyboard once. (Closing a running copy is the mixed LAN's scenario.)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temporary_folder.h"
#include "support/test_desktop.h"
#include "support/test_network.h"
#include "support/waiting.h"
#include "support/wine_machine.h"
#include "support/wine_prefix.h"

namespace {

namespace fs = std::filesystem;

constexpr int INSTALL_TIMEOUT_MS = 60000;
constexpr const char* UNINSTALL_KEY =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Quillmere]";
constexpr const char* RUN_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* PREFERENCES = "[Hosts]\r\nplaced=1\r\n";

// For everyone, or for the current user alone.
enum class Mode { Everyone, Me };

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class WindowsInstaller : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root: the installer runs under Wine in a network namespace "
                            "of its own";
        tools = WineTools::fromEnvironment();
        ASSERT_EQ(tools.missing(), "");
        const char* installerPath = std::getenv("QUILLMERE_WINDOWS_INSTALLER");
        ASSERT_TRUE(installerPath != nullptr && fs::exists(installerPath))
            << "the installer was not made: nsis is not installed (scripts/setup.sh test "
               "installs it)";
        installer = installerPath;
        ensureWinePrefixTemplate(tools);
        folder = makeTemporaryFolder("quillmere-installer-");
        fs::create_directories(folder / "home");
        copyWinePrefix(tools, folder / "prefix");
        // The firewall commands are read from a stand-in for netsh: Wine's own netsh
        // implements no firewall, so what the installer asks of it is what Windows' netsh
        // would carry out.
        fs::copy_file(tools.probe.parent_path() / "command_log.exe",
                      drive() / "windows" / "system32" / "netsh.exe",
                      fs::copy_options::overwrite_existing);
    }

    void TearDown() override
    {
        if (folder.empty())
            return;
        endWinePrefix(tools, folder / "prefix");
        fs::remove_all(folder);
    }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> variables = wineEnvironment(folder / "prefix", folder / "home");
        // Wine runs its own netsh unless told to prefer the file in its place.
        for (std::string& variable : variables)
            if (variable.starts_with("WINEDLLOVERRIDES="))
                variable += ";netsh.exe=n,b";
        return variables;
    }

    // Runs a Windows program under Wine with no network, until it and whatever it started
    // end; its exit status.
    int runWindowsProgram(const std::vector<std::string>& command)
    {
        std::vector<std::string> line = {"/usr/bin/unshare", "--net", tools.loader.string()};
        line.insert(line.end(), command.begin(), command.end());
        HostProcess run = startProcess(line, environment());
        const int status = run.wait(INSTALL_TIMEOUT_MS);
        HostProcess server = startProcess({tools.server.string(), "--wait"}, environment());
        EXPECT_EQ(server.wait(INSTALL_TIMEOUT_MS), 0);
        return status;
    }

    // What the window probe reads from a Windows program file: its version texts and the sizes
    // of its icon that load, one a line.
    std::string resourcesOf(const fs::path& file)
    {
        HostProcess probe = startProcess({"/usr/bin/unshare", "--net", tools.loader.string(),
                                          tools.probe.string(), "resources", "Z:" + file.string()},
                                         environment());
        EXPECT_EQ(probe.wait(INSTALL_TIMEOUT_MS), 0) << file;
        std::string lines;
        for (char c : probe.output())
            if (c != '\r')
                lines += c;
        return lines;
    }

    fs::path drive() const { return folder / "prefix" / "drive_c"; }
    fs::path user() const { return wineUserFolder(folder / "prefix"); }
    fs::path installFolder(Mode mode) const
    {
        return installationFolder(folder / "prefix", mode == Mode::Everyone);
    }
    std::string windowsFolder(Mode mode) const
    {
        return windowsInstallationFolder(folder / "prefix", mode == Mode::Everyone);
    }
    fs::path startMenu(Mode mode) const
    {
        const fs::path programs = fs::path("Microsoft") / "Windows" / "Start Menu" / "Programs";
        return (mode == Mode::Everyone ? drive() / "ProgramData" / programs
                                       : user() / "AppData" / "Roaming" / programs) /
            "Quillmere";
    }
    // The registry file of the machine (HKLM) or of the user (HKCU).
    fs::path registry(Mode mode) const
    {
        return folder / "prefix" / (mode == Mode::Everyone ? "system.reg" : "user.reg");
    }
    bool registered(Mode mode) const
    {
        return fileContents(registry(mode)).find(UNINSTALL_KEY) != std::string::npos;
    }
    std::string firewallCommands() const { return fileContents(drive() / "command-log.txt"); }
    fs::path preferencesFile() const { return user() / "AppData" / "Roaming" / "quillmere.ini"; }

    // Every file and folder of the Windows drive with Quillmere in its name.
    std::set<fs::path> quillmereFiles() const
    {
        std::set<fs::path> found;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(
                 drive(), fs::directory_options::skip_permission_denied))
            if (!entry.is_symlink() &&
                lowerCase(entry.path().filename().string()).find("quillmere") != std::string::npos)
                found.insert(entry.path());
        return found;
    }

    // The start at sign-in of the installed program, made as the last page's choice makes it.
    void addStartAtSignIn(Mode mode)
    {
        ASSERT_EQ(runWindowsProgram({"reg", "add", RUN_KEY, "/v", "Quillmere", "/d",
                                     "\"" + windowsFolder(mode) + "\\quillmere.exe\"", "/f"}),
                  0);
        ASSERT_NE(fileContents(registry(Mode::Me)).find("\"Quillmere\"="), std::string::npos);
    }

    WineTools tools;
    fs::path installer;
    fs::path folder;
};

struct InstallCase {
    const char* name;
    std::vector<std::string> options;
    Mode mode;
};

void PrintTo(const InstallCase& installCase, std::ostream* out)
{
    *out << installCase.name;
}

class WindowsInstallerModes : public WindowsInstaller,
                              public testing::WithParamInterface<InstallCase> { };

TEST_P(WindowsInstallerModes, InstallsWhereTheModeSaysAndUninstallsAllButThePreferences)
{
    const Mode mode = GetParam().mode;
    const Mode otherMode = mode == Mode::Everyone ? Mode::Me : Mode::Everyone;
    fs::create_directories(preferencesFile().parent_path());
    {
        std::ofstream(preferencesFile(), std::ios::binary) << PREFERENCES;
    }
    const std::string removeRule = "advfirewall firewall delete rule name=\"Quillmere\"\n";
    const std::string addRule =
        "advfirewall firewall add rule name=\"Quillmere\" dir=in action=allow "
        "program=\"C:\\Program Files\\Quillmere\\quillmere.exe\" protocol=UDP localport=6666 "
        "profile=domain,private enable=yes\n";

    std::vector<std::string> install = {installer.string()};
    install.insert(install.end(), GetParam().options.begin(), GetParam().options.end());
    ASSERT_EQ(runWindowsProgram(install), 0);
    EXPECT_TRUE(fs::exists(installFolder(mode) / "quillmere.exe"));
    EXPECT_TRUE(fs::exists(installFolder(mode) / "Uninstall.exe"));
    EXPECT_TRUE(fs::exists(startMenu(mode) / "Quillmere.lnk"));
    EXPECT_TRUE(fs::exists(startMenu(mode) / "Uninstall.lnk"));
    EXPECT_TRUE(registered(mode)) << "no entry in the list of installed programs";
    EXPECT_FALSE(fs::exists(installFolder(otherMode)));
    EXPECT_FALSE(fs::exists(startMenu(otherMode)));
    EXPECT_FALSE(registered(otherMode));
    if (mode == Mode::Me) {
        EXPECT_EQ(lowerCase(fileContents(registry(Mode::Everyone))).find("quillmere"),
                  std::string::npos)
            << "an installation for the user alone writes into the machine's registry";
    }
    // Only an installation for everyone has the rights to add a firewall rule.
    EXPECT_EQ(firewallCommands(), mode == Mode::Everyone ? removeRule + addRule : "<missing>");
    EXPECT_EQ(fileContents(registry(Mode::Me)).find("\"Quillmere\"="), std::string::npos)
        << "a silent installation starts Quillmere at sign-in only when asked";

    addStartAtSignIn(mode);
    ASSERT_EQ(runWindowsProgram({windowsFolder(mode) + "\\Uninstall.exe", "/S"}), 0);
    EXPECT_EQ(quillmereFiles(), std::set<fs::path>{preferencesFile()});
    EXPECT_EQ(fileContents(preferencesFile()), PREFERENCES);
    EXPECT_FALSE(fs::exists(installFolder(mode)));
    EXPECT_FALSE(registered(mode));
    EXPECT_EQ(firewallCommands(),
              mode == Mode::Everyone ? removeRule + addRule + removeRule : "<missing>");
    for (const Mode root : {Mode::Everyone, Mode::Me}) {
        EXPECT_EQ(lowerCase(fileContents(registry(root))).find("quillmere"), std::string::npos)
            << "the uninstaller leaves registry entries in " << registry(root);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, WindowsInstallerModes,
    testing::Values(InstallCase{"Everyone", {"/S", "/ALLUSERS"}, Mode::Everyone},
                    InstallCase{"Me", {"/S", "/CURRENTUSER"}, Mode::Me},
                    // An administrator's silent installation that chooses nothing is for
                    // everyone, as installations were before the choice.
                    InstallCase{"AdministratorsDefault", {"/S"}, Mode::Everyone}),
    [](const testing::TestParamInfo<InstallCase>& info) { return info.param.name; });

// Both installations side by side: each uninstaller takes only its own, and the start at
// sign-in and the firewall rule of the other stay.
TEST_F(WindowsInstaller, EachUninstallerLeavesTheOtherInstallation)
{
    ASSERT_EQ(runWindowsProgram({installer.string(), "/S", "/ALLUSERS"}), 0);
    ASSERT_EQ(runWindowsProgram({installer.string(), "/S", "/CURRENTUSER"}), 0);
    const std::string firewallAfterInstalling = firewallCommands();
    addStartAtSignIn(Mode::Everyone);

    ASSERT_EQ(runWindowsProgram({windowsFolder(Mode::Me) + "\\Uninstall.exe", "/S"}), 0);
    EXPECT_FALSE(fs::exists(installFolder(Mode::Me)));
    EXPECT_FALSE(registered(Mode::Me));
    EXPECT_TRUE(fs::exists(installFolder(Mode::Everyone) / "quillmere.exe"));
    EXPECT_TRUE(fs::exists(startMenu(Mode::Everyone) / "Quillmere.lnk"));
    EXPECT_TRUE(registered(Mode::Everyone));
    EXPECT_EQ(firewallCommands(), firewallAfterInstalling);
    EXPECT_NE(fileContents(registry(Mode::Me)).find("\"Quillmere\"="), std::string::npos)
        << "the start at sign-in of the other installation went";

    ASSERT_EQ(runWindowsProgram({windowsFolder(Mode::Everyone) + "\\Uninstall.exe", "/S"}), 0);
    EXPECT_EQ(quillmereFiles(), std::set<fs::path>{});
    for (const Mode root : {Mode::Everyone, Mode::Me}) {
        EXPECT_EQ(lowerCase(fileContents(registry(root))).find("quillmere"), std::string::npos)
            << "the uninstallers leave registry entries in " << registry(root);
    }
}

// A firewall that refuses the rule leaves the installation standing, as the unpacked program
// works without one (Windows then asks at its first start). The stand-in for netsh fails when
// it cannot write its log, here a folder.
TEST_F(WindowsInstaller, InstallationStandsWhenTheFirewallRefusesTheRule)
{
    fs::create_directories(drive() / "command-log.txt");
    ASSERT_EQ(runWindowsProgram({installer.string(), "/S", "/ALLUSERS"}), 0);
    EXPECT_TRUE(fs::exists(installFolder(Mode::Everyone) / "quillmere.exe"));
    EXPECT_TRUE(registered(Mode::Everyone));
}

// The installer as a user meets it, with the keyboard: "Only for me" on the first page, the
// licence accepted, the proposed folder taken, and on the last page "Run Quillmere" left ticked
// and "Start Quillmere when I sign in" ticked. Quillmere then runs from the user's own program
// folder and starts at the user's sign-in.
TEST_F(WindowsInstaller, OnesOwnInstallationThroughThePagesRunsAndStartsAtSignIn)
{
    TestDesktop desktop(TestDesktop::WindowManager::None);
    if (!desktop.ready())
        GTEST_SKIP() << desktop.skipReason();
    TestNetwork network({{"WINSETUP"}});
    SKIP_WITHOUT_TEST_NETWORK(network);
    std::vector<std::string> desktopEnvironment = desktop.clientEnvironment();
    for (const std::string& variable : environment())
        desktopEnvironment.push_back(variable);
    auto probe = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> command = {tools.loader.string(), tools.probe.string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        HostProcess run = network.start(1, command, desktopEnvironment);
        const int status = run.wait(INSTALL_TIMEOUT_MS);
        std::string text;
        for (char c : run.output())
            if (c != '\r' && c != '\n')
                text += c;
        return status == 0 ? text : "<none>";
    };
    // The installer's window names its page after "Quillmere Setup".
    auto title = [] {
        const std::string names =
            commandOutput("xdotool search --name '^Quillmere Setup' getwindowname %@ 2>/dev/null");
        return names.substr(0, names.find('\n'));
    };
    // Each page is answered once its default button (IDOK) reads as that page's does.
    auto answerPage = [&](const std::string& button, const std::vector<std::string>& keys) {
        if (!waitFor(
                [&] {
                    return probe({"text", title(), "1"}) == button;
                },
                std::chrono::milliseconds(INSTALL_TIMEOUT_MS))) {
            ADD_FAILURE() << "no page with the button " << button << " in \"" << title() << "\" ("
                          << probe({"text", title(), "1"}) << ")";
            return false;
        }
        // A click into the page's heading gives the installer the keyboard.
        int left = 0;
        int top = 0;
        if (!(std::istringstream(probe({"rect", title()})) >> left >> top)) {
            ADD_FAILURE() << "the probe gives no place of the installer's window";
            return false;
        }
        desktop.click(left + 40, top + 50);
        desktop.pressKeys(keys);
        return true;
    };

    HostProcess setup =
        network.start(1, {tools.loader.string(), installer.string()}, desktopEnvironment);
    // The probe starts once the installer's window shows, so that the two do not start the
    // prefix's wineserver together.
    ASSERT_TRUE(
        waitFor([&] { return !title().empty(); }, std::chrono::milliseconds(INSTALL_TIMEOUT_MS)))
        << "the installer shows no window";
    ASSERT_TRUE(answerPage("&Next >", {"alt+m", "Return"}));
    ASSERT_TRUE(answerPage("I &Agree", {"Return"}));
    ASSERT_TRUE(answerPage("&Install", {"Return"}));
    ASSERT_TRUE(answerPage("&Finish", {"alt+s", "Return"}));
    EXPECT_EQ(setup.wait(INSTALL_TIMEOUT_MS), 0);

    EXPECT_TRUE(waitFor(
        [&] {
            return probe({"shown", "Net Hosts"}) == "shown";
        },
        std::chrono::milliseconds(INSTALL_TIMEOUT_MS)))
        << "Run Quillmere started nothing";
    EXPECT_TRUE(fs::exists(installFolder(Mode::Me) / "quillmere.exe"));
    // The registry is asked while the program runs: Wine writes its files only once the
    // prefix's last program ends.
    auto registryValue = [&](const std::string& key, const std::string& name) {
        HostProcess reg = network.start(1, {tools.loader.string(), "reg", "query", key, "/v", name},
                                        desktopEnvironment);
        return reg.wait(INSTALL_TIMEOUT_MS) == 0 ? reg.output() : "<none>";
    };
    const std::string uninstallKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmere";
    EXPECT_NE(
        registryValue("HKCU\\" + uninstallKey, "InstallLocation").find(windowsFolder(Mode::Me)),
        std::string::npos);
    EXPECT_EQ(registryValue("HKLM\\" + uninstallKey, "InstallLocation"), "<none>");
    EXPECT_EQ(firewallCommands(), "<missing>");
    const std::string startAtSignIn = registryValue(RUN_KEY, "Quillmere");
    EXPECT_NE(startAtSignIn.find("\"" + windowsFolder(Mode::Me) + "\\quillmere.exe\""),
              std::string::npos)
        << startAtSignIn;

    // The uninstaller closes the copy that the last page started.
    HostProcess uninstall =
        network.start(1, {tools.loader.string(), windowsFolder(Mode::Me) + "\\Uninstall.exe", "/S"},
                      desktopEnvironment);
    EXPECT_EQ(uninstall.wait(INSTALL_TIMEOUT_MS), 0);
    EXPECT_TRUE(waitFor([&] { return quillmereFiles().empty(); },
                        std::chrono::milliseconds(INSTALL_TIMEOUT_MS)))
        << "the uninstaller leaves files";
}

// Explorer's properties and inventory tools read the version resources of both files; the
// program's icon holds every size Windows shows, each of which loads.
TEST_F(WindowsInstaller, ProgramAndInstallerCarryTheirVersionAndEveryIconSize)
{
    const std::string version = QUILLMERE_VERSION;
    const std::string publisher = "CompanyName=The Quillmere developers\n";
    const std::string copyright =
        "LegalCopyright=Copyright 2026 The Quillmere developers, MIT licence\n";
    const std::string program = resourcesOf(tools.program);
    EXPECT_EQ(program,
              "ProductName=Quillmere\nProductVersion=" + version + "\nFileVersion=" + version +
                  "\n" + publisher + copyright +
                  "FileDescription=Quillmere, presence and messaging on the local network\n"
                  "OriginalFilename=quillmere.exe\n"
                  "icon 16\nicon 20\nicon 24\nicon 32\nicon 48\nicon 256\n");
    const std::string installerResources = resourcesOf(installer);
    EXPECT_EQ(installerResources.substr(0, installerResources.find("FileDescription=")),
              "ProductName=Quillmere\nProductVersion=" + version + "\nFileVersion=" + version +
                  "\n" + publisher + copyright);
}

} // namespace
