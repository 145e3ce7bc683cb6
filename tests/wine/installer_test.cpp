// The Windows installer under Wine: a silent installation puts the program under Program
// Files with its uninstaller, a Start-menu entry, a firewall rule and an entry in the list of
// installed programs; the uninstaller takes all of it away again.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temporary_folder.h"
#include "support/test_network.h"
#include "support/wine_machine.h"
#include "support/wine_prefix.h"

namespace {

namespace fs = std::filesystem;

constexpr int INSTALL_TIMEOUT_MS = 60000;
constexpr const char* UNINSTALL_KEY =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Quillmere]";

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
    }

    void TearDown() override
    {
        if (folder.empty())
            return;
        endWinePrefix(tools, folder / "prefix");
        fs::remove_all(folder);
    }

    // Runs a Windows program under Wine with no network, until it and whatever it started end.
    void runWindowsProgram(const std::string& program)
    {
        std::vector<std::string> environment = wineEnvironment(folder / "prefix", folder / "home");
        // Wine runs its own netsh unless told to prefer the file in its place.
        for (std::string& variable : environment)
            if (variable.starts_with("WINEDLLOVERRIDES="))
                variable += ";netsh.exe=n,b";
        HostProcess run = startProcess(
            {"/usr/bin/unshare", "--net", tools.loader.string(), program, "/S"}, environment);
        ASSERT_EQ(run.wait(INSTALL_TIMEOUT_MS), 0) << program;
        HostProcess server = startProcess({tools.server.string(), "--wait"}, environment);
        ASSERT_EQ(server.wait(INSTALL_TIMEOUT_MS), 0);
    }

    // What the window probe reads from a Windows program file: its version texts and the sizes
    // of its icon that load, one a line.
    std::string resourcesOf(const fs::path& file)
    {
        const std::vector<std::string> environment =
            wineEnvironment(folder / "prefix", folder / "home");
        HostProcess probe = startProcess({"/usr/bin/unshare", "--net", tools.loader.string(),
                                          tools.probe.string(), "resources", "Z:" + file.string()},
                                         environment);
        EXPECT_EQ(probe.wait(INSTALL_TIMEOUT_MS), 0) << file;
        std::string lines;
        for (char c : probe.output())
            if (c != '\r')
                lines += c;
        return lines;
    }

    fs::path drive() const { return folder / "prefix" / "drive_c"; }
    fs::path startMenu() const
    {
        return drive() / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" /
            "Quillmere";
    }
    bool registered() const
    {
        return fileContents(folder / "prefix" / "system.reg").find(UNINSTALL_KEY) !=
            std::string::npos;
    }

    WineTools tools;
    fs::path installer;
    fs::path folder;
};

// The firewall commands are read from a stand-in for netsh, which under Wine implements no
// firewall: what the installer asks of it is what Windows' own netsh would carry out.
TEST_F(WindowsInstaller, InstallsWithAStartMenuEntryAndFirewallRuleAndUninstallsEverything)
{
    const fs::path commandLog = drive() / "command-log.txt";
    fs::copy_file(tools.probe.parent_path() / "command_log.exe",
                  drive() / "windows" / "system32" / "netsh.exe",
                  fs::copy_options::overwrite_existing);
    const std::string removeRule = "advfirewall firewall delete rule name=\"Quillmere\"\n";
    const std::string addRule =
        "advfirewall firewall add rule name=\"Quillmere\" dir=in action=allow "
        "program=\"C:\\Program Files\\Quillmere\\quillmere.exe\" protocol=UDP localport=6666 "
        "profile=domain,private enable=yes\n";

    runWindowsProgram(installer.string());
    const fs::path installed = drive() / "Program Files" / "Quillmere";
    EXPECT_TRUE(fs::exists(installed / "quillmere.exe"));
    EXPECT_TRUE(fs::exists(installed / "Uninstall.exe"));
    EXPECT_TRUE(fs::exists(startMenu() / "Quillmere.lnk"));
    EXPECT_TRUE(fs::exists(startMenu() / "Uninstall.lnk"));
    EXPECT_TRUE(registered()) << "no entry in the list of installed programs";
    EXPECT_EQ(fileContents(commandLog), removeRule + addRule);
    EXPECT_EQ(fileContents(folder / "prefix" / "user.reg").find("\"Quillmere\"="),
              std::string::npos)
        << "a silent installation starts Quillmere at sign-in only when asked";

    runWindowsProgram("C:\\Program Files\\Quillmere\\Uninstall.exe");
    EXPECT_FALSE(fs::exists(installed));
    EXPECT_FALSE(fs::exists(startMenu()));
    EXPECT_FALSE(registered());
    EXPECT_EQ(fileContents(commandLog), removeRule + addRule + removeRule);
    EXPECT_EQ(fileContents(folder / "prefix" / "system.reg").find("The Quillmere developers"),
              std::string::npos)
        << "the uninstaller leaves its publisher's key";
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
