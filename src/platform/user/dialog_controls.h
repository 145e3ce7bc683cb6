// What the dialog manager knows about the controls of a dialog.
#pragma once

#include <vector>

#include "platform/user_interface.h"

// BN_CLICKED, the notification of a pressed button.
constexpr WORD BUTTON_CLICKED = 0;

// Sends the dialog the command of a control, as a click on a button does.
void sendDialogCommand(HWND dialog, int id);

// The controls that Tab visits, in template order: visible and enabled, with WS_TABSTOP.
std::vector<HWND> tabStops(HWND dialog);

// The direct child of dialog that holds the focus, or null.
HWND focusedControl(HWND dialog);

// The command that Enter gives: the focused push button's, else the default button's, else
// IDOK. Zero when that button is disabled.
int enterCommand(HWND dialog);
