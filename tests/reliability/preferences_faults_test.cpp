// The preferences file against faults: a directory that takes no writes when the user saves
// (the user is told, in the hosts window's tooltip on this desktop without a notification
// area), a file that holds anything at start-up, and a process killed in the middle of a save.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <QWidget>

#include "app/preferences.h"
#include "app/process_handles.h"
#include "platform/user/window_object.h"
#include "res/resource_ids.h"
#include "support/config_home.h"
#include "support/message_box_watch.h"
#include "support/private_file_system.h"
#include "support/program_in_process.h"
#include "support/shown_boxes.h"
#include "support/table_rows.h"

namespace {

using inprocess::onGui;

struct Settings {
    std::int32_t x, y, hide, playWave;
};

Settings settingsInMemory()
{
    return onGui([] {
        return Settings{hostWindowX, hostWindowY, hideHostsWindow, playWaveOnRing};
    });
}

// The file as the program writes it from nothing.
std::string writtenFile(const Settings& s)
{
    char text[128];
    std::snprintf(text, sizeof text,
                  "[Host Window]\nX=%d\nY=%d\nHide=%d\n\n[Notify]\nPlay Wave=%d\n",
                  static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.hide),
                  static_cast<int>(s.playWave));
    return text;
}

std::string toolTipOf(HWND window)
{
    return onGui([window] {
        Window* found = findWindow(window);
        return found != nullptr && found->widget != nullptr ? found->widget->toolTip().toStdString()
                                                            : std::string("<no window>");
    });
}

struct SaveFault {
    std::string label;
    bool full; // else read-only
    const char* reason;
};

void PrintTo(const SaveFault& row, std::ostream* out)
{
    *out << row.label;
}

class SaveFaults : public testing::TestWithParam<SaveFault> { };

TEST_P(SaveFaults, SaveTellsWhyWithoutABoxKeepsTheOldFileAndTheValues)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system that refuses writes";
    ConfigHome home;
    PrivateFileSystem fileSystem(home.path());
    if (!fileSystem.mounted())
        GTEST_SKIP() << "cannot mount a private file system here";
    const std::string before = writtenFile({0, 0, 0, 0});
    home.write(PREFERENCES_FILE, before);
    MessageBoxWatch boxes;
    int exitCode = inprocess::runWithoutNetwork([&] {
        inprocess::command(IDM_PLAY_WAVE);
        inprocess::command(IDM_HIDE_HOSTS);
        const Settings changed = settingsInMemory();
        ASSERT_EQ(changed.playWave, 1);
        if (GetParam().full)
            home.write("filler", std::string(PrivateFileSystem::SIZE_BYTES, 'x'));
        else
            ASSERT_TRUE(fileSystem.makeReadOnly());

        inprocess::command(IDM_SAVE_PREFS);
        EXPECT_TRUE(shownBoxes(boxes).empty()) << "no box waits for an answer";
        const std::string told = "Quillmere II: preferences not saved\n" +
            std::string(GetParam().reason) + " The preferences were not saved in " +
            home.file(PREFERENCES_FILE).string() + ".";
        EXPECT_EQ(toolTipOf(onGui([] { return hostsWindow; })), told);
        EXPECT_EQ(home.read(PREFERENCES_FILE), before) << "the old file is intact";
        const Settings kept = settingsInMemory();
        EXPECT_EQ(kept.hide, 1);
        EXPECT_EQ(kept.playWave, 1) << "the values stay in memory";

        // Once the directory takes writes again, the next save stores what was kept.
        if (GetParam().full)
            std::filesystem::remove(home.file("filler"));
        else
            ASSERT_TRUE(fileSystem.makeWritable());
        inprocess::command(IDM_SAVE_PREFS);
        EXPECT_EQ(home.read(PREFERENCES_FILE), writtenFile(settingsInMemory()));
    });
    EXPECT_EQ(exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Directory, SaveFaults,
    testing::Values(SaveFault{"ReadOnly", false, "The media is write protected."},
                    SaveFault{"Full", true, "There is not enough space on the disk."}),
    rowLabel<SaveFault>);

std::string everyByteBut(char left)
{
    std::string bytes;
    for (int round = 0; round < 4; ++round) {
        for (int byte = 0; byte < 256; ++byte) {
            if (byte != static_cast<unsigned char>(left))
                bytes += static_cast<char>(byte);
        }
    }
    return bytes;
}

std::string randomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// A text with NUL bytes in it, whole.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

std::string utf16(const std::string& text)
{
    std::string wide = "\xff\xfe";
    for (char c : text)
        wide += std::string{c, '\0'};
    return wide;
}

struct CorruptFile {
    std::string label;
    std::string contents;
    Settings read;
};

void PrintTo(const CorruptFile& row, std::ostream* out)
{
    *out << row.label;
}

class CorruptFiles : public testing::TestWithParam<CorruptFile> { };

// Start-up goes through to its message loop with every setting as the file's leading number
// says, or 0.
TEST_P(CorruptFiles, StartUpReadsNumbersOrZeroAndRuns)
{
    ConfigHome home;
    home.write(PREFERENCES_FILE, GetParam().contents);
    MessageBoxWatch boxes;
    int exitCode = inprocess::runWithoutNetwork([&] {
        const Settings loaded = settingsInMemory();
        const Settings& expected = GetParam().read;
        EXPECT_EQ(loaded.hide, expected.hide);
        EXPECT_EQ(loaded.playWave, expected.playWave);
        EXPECT_EQ(loaded.x, expected.x);
        EXPECT_EQ(loaded.y, expected.y);
        // A tick records where the window stands: within the 16 bits of Windows' window
        // coordinates, near the place asked for.
        inprocess::tick();
        const Settings ticked = settingsInMemory();
        EXPECT_NEAR(ticked.x, std::clamp(expected.x, -32768, 32767), 8);
        EXPECT_NEAR(ticked.y, std::clamp(expected.y, -32768, 32767), 8);
        EXPECT_TRUE(shownBoxes(boxes).empty());
    });
    EXPECT_EQ(exitCode, 0);
}

const std::string SECTIONS = "[Host Window]\nX=%\nY=%\nHide=%\n[Notify]\nPlay Wave=%\n";

std::string withValues(const std::string& x, const std::string& y, const std::string& hide,
                       const std::string& playWave)
{
    std::string text = SECTIONS;
    for (const std::string* value : {&x, &y, &hide, &playWave})
        text.replace(text.find('%'), 1, *value);
    return text;
}

const CorruptFile CORRUPT_FILES[] = {
    {"BinaryWithoutSections", everyByteBut('['), {0, 0, 0, 0}},
    {"RandomBytes", randomBytes(64 * 1024, 1), {0, 0, 0, 0}},
    {"RandomBytesThenTheSections",
     randomBytes(1 << 20, 2) + "\n" + withValues("3", "4", "1", "1"),
     {3, 4, 1, 1}},
    {"TrailingGarbage", withValues("12abc", "-7.5", "1x", "+3 ;"), {12, -7, 1, 3}},
    {"NoDigits", withValues("abc", "-", "", "\xff\xfe"), {0, 0, 0, 0}},
    {"BeyondTheRange",
     withValues("99999999999999999999", "-99999999999", "4294967297", "-1"),
     {INT_MAX, INT_MIN, INT_MAX, -1}},
    {"NulBytes",
     bytes("[Host Window]\nHide=1\0junk\nX\0=5\n[Notify]\0\nPlay Wave=2\n"),
     {0, 0, 1, 2}},
    {"CutInAHeader", "[Host Win", {0, 0, 0, 0}},
    {"HeaderWithoutBracket", "[Host Window\nHide=1\n", {0, 0, 0, 0}},
    {"OnlyLineEnds", "\r\r\n\n\r", {0, 0, 0, 0}},
    {"Utf16", utf16(withValues("5", "6", "1", "1")), {0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Preferences, CorruptFiles, testing::ValuesIn(CORRUPT_FILES),
                         rowLabel<CorruptFile>);

// Every whole file that saves of two sets of values can leave, one after the other and each
// perhaps cut short: every setting holds the one value or the other, since the settings are
// written one at a time.
std::set<std::string> wholeFiles(const Settings& a, const Settings& b)
{
    std::set<std::string> files;
    for (int mask = 0; mask < 16; ++mask) {
        files.insert(writtenFile({(mask & 1 ? b : a).x, (mask & 2 ? b : a).y,
                                  (mask & 4 ? b : a).hide, (mask & 8 ? b : a).playWave}));
    }
    return files;
}

[[noreturn]] void saveForever(const Settings& a, const Settings& b)
{
    for (;;) {
        for (const Settings& s : {b, a}) {
            hostWindowX = s.x;
            hostWindowY = s.y;
            hideHostsWindow = s.hide;
            playWaveOnRing = s.playWave;
            savePreferences();
        }
    }
}

// Each setting reaches the file whole or not at all: a process killed at any moment of a
// save leaves a file in which every setting has its old or its new value, never a torn one.
TEST(KilledSave, LeavesAWholeFileOfTheOldOrTheNewValues)
{
    ConfigHome home;
    const Settings a = {1, 2, 0, 0};
    const Settings b = {-300, 400, 1, 1};
    const std::set<std::string> whole = wholeFiles(a, b);
    home.write(PREFERENCES_FILE, writtenFile(a));

    std::mt19937 generator(7);
    std::uniform_int_distribution<int> microseconds(0, 20000);
    std::set<std::string> seen;
    for (int kill = 0; kill < 60; ++kill) {
        pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0)
            saveForever(a, b);
        std::this_thread::sleep_for(std::chrono::microseconds(microseconds(generator)));
        ::kill(saver, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(saver, &status, 0), saver);
        const std::string file = home.read(PREFERENCES_FILE);
        ASSERT_EQ(whole.count(file), 1u) << "a torn file after kill " << kill << ":\n" << file;
        seen.insert(file);
    }
    EXPECT_GT(seen.size(), 1u) << "the kills all came at the same moment of the save";
}

} // namespace
