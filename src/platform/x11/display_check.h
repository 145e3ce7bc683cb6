// Which of Qt's platforms the program shows on, and whether that desktop can be reached at all,
// settled before Qt starts: Qt without its display aborts with a message about reinstalling.
#pragma once

// Chooses the platform where the user has not (the command line's -platform, else
// QT_QPA_PLATFORM): X under XWayland, since the program places its windows and keeps one on
// top, which Wayland does not grant; Wayland where it is the only desktop. Then ends the
// process with status 1 and one line on standard error when the X display or the Wayland
// compositor to show on cannot be reached, or Qt's Wayland platform is not installed.
void requireDisplay();

// Lets go of what requireDisplay held of the desktop, once Qt holds its own connection to it.
void endDisplayCheck();
