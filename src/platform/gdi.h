// The one GDI call: stock objects.
#pragma once

#include "platform/win_types.h"

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;

HGDIOBJ GetStockObject(int object);
