#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/preferences.h"
#include "support/config_home.h"
#include "support/temporary_folder.h"

namespace {

void setPreferences(std::int32_t x, std::int32_t y, std::int32_t hide, std::int32_t playWave)
{
    hostWindowX = x;
    hostWindowY = y;
    hideHostsWindow = hide;
    playWaveOnRing = playWave;
}

void expectPreferences(std::int32_t x, std::int32_t y, std::int32_t hide, std::int32_t playWave)
{
    EXPECT_EQ(hostWindowX, x);
    EXPECT_EQ(hostWindowY, y);
    EXPECT_EQ(hideHostsWindow, hide);
    EXPECT_EQ(playWaveOnRing, playWave);
}

TEST(Preferences, WithoutAFileAllAreZero)
{
    ConfigHome home;
    setPreferences(5, 6, 7, 8);
    loadPreferences();
    expectPreferences(0, 0, 0, 0);
}

TEST(Preferences, FirstSaveWritesBothSectionsInOrder)
{
    ConfigHome home;
    setPreferences(-20, -1, 1, 0);
    savePreferences();
    EXPECT_EQ(home.read(PREFERENCES_FILE),
              "[Host Window]\nX=-20\nY=-1\nHide=1\n\n[Notify]\nPlay Wave=0\n");
}

TEST(Preferences, SavedValuesLoadBackIncludingTheExtremes)
{
    ConfigHome home;
    setPreferences(INT32_MIN, INT32_MAX, 1, 1);
    savePreferences();
    setPreferences(0, 0, 0, 0);
    loadPreferences();
    expectPreferences(INT32_MIN, INT32_MAX, 1, 1);
}

TEST(Preferences, SavingTwiceLeavesTheSameFile)
{
    ConfigHome home;
    setPreferences(100, 200, 0, 1);
    savePreferences();
    const std::string first = home.read(PREFERENCES_FILE);
    savePreferences();
    EXPECT_EQ(home.read(PREFERENCES_FILE), first);
}

TEST(Preferences, SaveKeepsTheUsersOtherLines)
{
    ConfigHome home;
    home.write(PREFERENCES_FILE,
               "; my notes\r\n[Host Window]\r\nY=3\r\nColour=blue\r\n\r\n[Extra]\r\nA=1\r\n");
    setPreferences(10, 20, 0, 1);
    savePreferences();
    EXPECT_EQ(home.read(PREFERENCES_FILE),
              "; my notes\r\n[Host Window]\r\nY=20\r\nColour=blue\r\nX=10\r\nHide=0\r\n\r\n"
              "[Extra]\r\nA=1\r\n\r\n[Notify]\r\nPlay Wave=1\r\n");
}

TEST(Preferences, LoadReadsTheFileAsWritten)
{
    ConfigHome home;
    home.write(PREFERENCES_FILE, "[notify]\nplay wave=1\n[HOST WINDOW]\nhide=1\nx=-300\ny=40\n");
    loadPreferences();
    expectPreferences(-300, 40, 1, 1);
}

// The per-user file of the Windows build is, on Linux, the one file the user has always had.
TEST(Preferences, WithoutXdgConfigHomeTheFileIsInTheHomesConfigFolder)
{
    const std::filesystem::path home = makeTemporaryFolder("quillmere-home-");
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    setPreferences(7, 8, 1, 0);
    savePreferences();

    std::ifstream file(home / ".config" / PREFERENCES_FILE);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "[Host Window]\nX=7\nY=8\nHide=1\n\n[Notify]\nPlay Wave=0\n");
    setPreferences(0, 0, 0, 0);
    loadPreferences();
    expectPreferences(7, 8, 1, 0);
    std::filesystem::remove_all(home);
}

} // namespace
