// What the tests' harness guarantees every test, so that no result depends on what else the
// machine runs: folders of its own, no bus, sound server or display of the machine's, for the
// test process and for the program it starts, and X display numbers that nothing else holds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/display_numbers.h"
#include "support/program_instance.h"
#include "support/temporary_folder.h"
#include "support/test_network.h"
#include "support/waiting.h"

namespace {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string>;

Environment ownEnvironment()
{
    Environment variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        variables[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
    }
    return variables;
}

// The environment that a process was started with.
Environment environmentOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    Environment variables;
    for (std::string text; std::getline(file, text, '\0');)
        variables[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
    return variables;
}

// A folder that only its owner may enter, and that nobody shares: not the machine user's.
void expectPrivateFolder(const Environment& variables, const std::string& name)
{
    ASSERT_TRUE(variables.count(name)) << name << " is not set";
    const fs::path folder = variables.at(name);
    struct stat status { };
    ASSERT_EQ(stat(folder.c_str(), &status), 0) << name << "=" << folder << " does not exist";
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0700u) << name << "=" << folder;
    EXPECT_EQ(status.st_uid, geteuid());
    EXPECT_EQ(folder.string().rfind(fs::temp_directory_path().string(), 0), 0u)
        << name << "=" << folder << " is not a folder of the test's";
}

// A bus address that leads nowhere: a socket path that does not exist.
void expectNoBus(const Environment& variables, const std::string& name)
{
    ASSERT_TRUE(variables.count(name)) << name << " is not set, so libdbus would look for one";
    const std::string address = variables.at(name);
    const std::string prefix = "unix:path=";
    ASSERT_EQ(address.rfind(prefix, 0), 0u) << name << "=" << address;
    EXPECT_FALSE(fs::exists(address.substr(prefix.size()))) << name << "=" << address;
}

TEST(HermeticEnvironment, TheTestHasFreshPrivateFoldersAndNoBusDisplayOrLocaleOfTheMachine)
{
    const Environment variables = ownEnvironment();
    expectPrivateFolder(variables, "XDG_RUNTIME_DIR");
    EXPECT_TRUE(fs::is_empty(variables.at("XDG_RUNTIME_DIR"))) << "the runtime folder is not fresh";
    ASSERT_TRUE(variables.count("HOME"));
    EXPECT_TRUE(fs::is_empty(variables.at("HOME"))) << "the home folder is not fresh";
    expectNoBus(variables, "DBUS_SESSION_BUS_ADDRESS");
    expectNoBus(variables, "DBUS_SYSTEM_BUS_ADDRESS");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS",
                             "XDG_CONFIG_HOME", "LC_ALL", "LC_CTYPE", "LC_TIME"})
        EXPECT_FALSE(variables.count(name)) << name << "=" << variables.at(name);
    // The code page and the formats are those of one locale, whatever the machine's user has.
    ASSERT_TRUE(variables.count("LANG"));
    EXPECT_EQ(variables.at("LANG"), "C.UTF-8");
    EXPECT_EQ(variables.at("NO_AT_BRIDGE"), "1");
    EXPECT_EQ(variables.at("QT_IM_MODULE"), "none");
}

TEST(HermeticEnvironment, TheLaunchedProgramHasFoldersOfItsOwnAndNoBus)
{
    TestNetwork net({{"quill-hermetic"}});
    SKIP_WITHOUT_TEST_NETWORK(net);
    ProgramInstance program("quill-hermetic", 1);
    program.start(net);
    const fs::path executable = std::getenv("QUILLMERE_PROGRAM");
    // Read as soon as the program runs: without a display it says so and ends at once, and an
    // ended process shows no environment.
    Environment variables;
    ASSERT_TRUE(waitFor([&] {
        std::error_code gone;
        if (fs::read_symlink("/proc/" + std::to_string(program.pid()) + "/exe", gone) != executable)
            return false;
        variables = environmentOf(program.pid());
        return !variables.empty();
    })) << "the program did not start: "
        << program.output();

    const Environment test = ownEnvironment();
    for (const char* name : {"XDG_RUNTIME_DIR", "HOME", "XDG_CONFIG_HOME"}) {
        expectPrivateFolder(variables, name);
        EXPECT_NE(variables.at(name), test.count(name) ? test.at(name) : "")
            << name << " is the test's own";
    }
    expectNoBus(variables, "DBUS_SESSION_BUS_ADDRESS");
    expectNoBus(variables, "DBUS_SYSTEM_BUS_ADDRESS");
}

// An X server may hold its number by an abstract socket alone: Xvfb started with -displayfd
// makes no lock file. A server started on that number fails to start, or takes the number's
// socket file from the other's clients; the number is not even tried.
TEST(DisplayNumbers, ANumberHeldOnlyByAnAbstractSocketIsPassedOver)
{
    constexpr int FIRST = 5000;
    const int holder = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = displaySocketFile(FIRST).string();
    // The abstract name: a nul byte, then the path.
    name.copy(address.sun_path + 1, sizeof address.sun_path - 2);
    const socklen_t length = offsetof(sockaddr_un, sun_path) + 1 + name.size();
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(holder, 1), 0);
    ASSERT_FALSE(fs::exists(displayLockFile(FIRST)));

    const fs::path folder = makeTemporaryFolder("quillmere-display-numbers");
    pid_t server = -1;
    std::vector<int> tried;
    const int chosen = startOnFreeDisplay(FIRST, 2, [&](int number) {
        tried.push_back(number);
        server = startProgram({"Xvfb", ":" + std::to_string(number), "-nolisten", "tcp"},
                              folder / "server.log");
        return server;
    });
    stopProgram(server, SIGTERM);
    close(holder);
    fs::remove_all(folder);
    if (server == -1)
        GTEST_SKIP() << "Xvfb did not start (is the xvfb package installed?)";
    EXPECT_EQ(chosen, FIRST + 1);
    EXPECT_EQ(tried, std::vector<int>{FIRST + 1}) << "a server was started on the held number";
}

} // namespace
