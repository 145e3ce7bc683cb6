// The GUI thread: the one that made the Qt application and owns every window.
#pragma once

bool onGuiThread();
