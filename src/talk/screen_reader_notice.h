// What a screen reader says of what arrives while the user may be elsewhere: a chat line, a
// ring, a host report, a line that could not be sent. A window that opens or changes without
// the keyboard's focus is not read out by itself.
#pragma once

void tellScreenReader(const char* text);
