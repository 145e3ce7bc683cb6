// What an icon handle holds; shared by the parts of the stand-in that make and show icons.
#pragma once

#include <QIcon>

struct HICON__ {
    QIcon icon;
};
