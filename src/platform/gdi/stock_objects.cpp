#include "platform/gdi.h"
#include "platform/gdi/brush_handle.h"

// Stock objects live as long as the process and are never destroyed.
HGDIOBJ GetStockObject(int object)
{
    static HBRUSH__ whiteBrush{QColor(Qt::white)};
    static HBRUSH__ blackBrush{QColor(Qt::black)};
    switch (object) {
    case WHITE_BRUSH:
        return reinterpret_cast<HGDIOBJ>(&whiteBrush);
    case BLACK_BRUSH:
        return reinterpret_cast<HGDIOBJ>(&blackBrush);
    default:
        return nullptr;
    }
}
