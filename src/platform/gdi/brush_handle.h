// What a brush handle holds: the colour it paints with. Shared by the stock objects and the
// window classes that paint their background with a brush (the program converts the stock
// object's HGDIOBJ to an HBRUSH, as on Windows).
#pragma once

#include <QColor>

#include "platform/win_types.h"

struct HBRUSH__ {
    QColor color;
};
