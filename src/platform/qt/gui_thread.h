// The GUI thread: the process's main thread, which makes the Qt application and owns every
// window.
#pragma once

bool onGuiThread();
