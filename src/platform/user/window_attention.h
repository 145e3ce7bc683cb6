// Asking for the user's attention, the desktop's way, for a top-level window.
#pragma once

struct Window;

// Until the user turns to the window.
void askForAttention(Window& window);
