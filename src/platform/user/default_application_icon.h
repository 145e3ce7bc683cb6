// The picture of the system's default application icon, drawn by the stand-in itself.
#pragma once

#include <QIcon>

// Needs the Qt application; holds a 32 x 32 and a 16 x 16 picture, the sizes of system icons.
QIcon defaultApplicationIcon();
