/*
 * Creates the panel, fills in its text and takes it down by counting ticks. A null splashPanel
 * means that no panel is up, and status texts and ticks then do nothing. showSplash does not check
 * it, so a caller must, or the handle of a panel still up is lost.
 */
#include "app/splash_panel.h"

#include <cstdio>

#include "app/process_handles.h"
#include "app/program_icon.h"
#include "res/resource_ids.h"

HWND splashPanel;
std::int32_t splashTickSeen;

namespace {

constexpr char ABOUT_LINES[] = "Quillmere II\nLAN presence and messaging\n";
// Filled in, this takes 13 + 40 + 11 + 8 = 72 bytes with the terminator.
constexpr char ABOUT_FORMAT[] = "%sBuilt on: %s, %s";

// The format's three "%s" give way to the about lines and the build's date and time.
static_assert(sizeof(ABOUT_FORMAT) - 6 + sizeof(ABOUT_LINES) - 1 + sizeof(__DATE__) - 1 +
                      sizeof(__TIME__) - 1 <=
                  SPLASH_TEXT_SIZE,
              "the about text must fit the splash text buffer");

} // namespace

void showSplash()
{
    splashPanel = CreateDialogParamA(appInstance, MAKEINTRESOURCEA(IDD_SPLASH_PANEL), ownerWindow,
                                     nullptr, 0);
    giveProgramIcon(splashPanel);
    char text[SPLASH_TEXT_SIZE];
    std::snprintf(text, sizeof(text), ABOUT_FORMAT, ABOUT_LINES, __DATE__, __TIME__);
    SetDlgItemTextA(splashPanel, IDC_SPLASH_INFO, text);
}

void setSplashStatus(const char* text)
{
    if (splashPanel == nullptr)
        return;
    SetDlgItemTextA(splashPanel, IDC_SPLASH_STATUS, text);
}

void splashTick()
{
    if (splashPanel == nullptr)
        return;
    // The first tick may come right after the panel opens, so it is only noted and the second one
    // closes the panel.
    if (splashTickSeen == 0) {
        splashTickSeen = 1;
        return;
    }
    DestroyWindow(splashPanel);
    splashPanel = nullptr;
    splashTickSeen = 0;
}
