// Dialog units: a template's sizes are in quarters of its font's average character width and
// eighths of its character height.
#pragma once

#include <QFont>
#include <QRect>

#include "platform/resources.h"

struct DialogFont {
    QFont font;
    int baseWidth;
    int baseHeight;
};

// The template's font, "Tahoma" and any other face this desktop lacks standing in for the
// desktop's own sans-serif, with the base units that Windows takes from it.
DialogFont dialogFont(const DialogTemplate& dialog);

QRect dialogUnitsToPixels(const DialogFont& font, int x, int y, int width, int height);
