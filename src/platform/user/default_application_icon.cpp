// Windows' default application icon: a blank window with a title bar, at the large and small
// sizes of system icons, drawn below one character a pixel. Being data, it needs no icon
// theme: the style's themed icons would make Qt read the index of every installed theme, which
// cost the program about a megabyte.
#include "platform/user/default_application_icon.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <string_view>

namespace {

// Square, one row a line; the line break after the opening only starts the drawing.
constexpr std::string_view large = R"(
................................
................................
................................
.kkkkkkkkkkkkkkkkkkkkkkkkkkkkk..
.kbbbbbbbbbbbbbbbbbbbbbbbbbbbks.
.kbbbbbbbbbbbbbbbbbbbbbbwwwbbks.
.kbbbbbbbbbbbbbbbbbbbbbbwwwbbks.
.kbbbbbbbbbbbbbbbbbbbbbbwwwbbks.
.kbbbbbbbbbbbbbbbbbbbbbbbbbbbks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kwwwwwwwwwwwwwwwwwwwwwwwwwwwks.
.kkkkkkkkkkkkkkkkkkkkkkkkkkkkks.
..sssssssssssssssssssssssssssss.
................................
................................
)";

constexpr std::string_view small = R"(
................
................
.kkkkkkkkkkkkk..
.kbbbbbbbbwwbks.
.kbbbbbbbbwwbks.
.kbbbbbbbbbbbks.
.kwwwwwwwwwwwks.
.kwwwwwwwwwwwks.
.kwwwwwwwwwwwks.
.kwwwwwwwwwwwks.
.kwwwwwwwwwwwks.
.kwwwwwwwwwwwks.
.kwwwwwwwwwwwks.
.kkkkkkkkkkkkks.
..sssssssssssss.
................
)";

struct Shade {
    char symbol;
    QRgb colour; // 0xAARRGGBB
};

constexpr Shade shades[] = {
    {'.', 0x00000000}, // transparent
    {'k', 0xff303840}, // frame
    {'b', 0xff2a5caa}, // title bar
    {'w', 0xffffffff}, // client area, the title bar's button
    {'s', 0x50000000}, // shadow
};

constexpr const Shade* shadeOf(char symbol)
{
    for (const Shade& shade : shades) {
        if (shade.symbol == symbol)
            return &shade;
    }
    return nullptr;
}

constexpr int sideOf(std::string_view drawing)
{
    return static_cast<int>(std::count(drawing.begin(), drawing.end(), '\n')) - 1;
}

constexpr std::string_view rowOf(std::string_view drawing, int row)
{
    const int side = sideOf(drawing);
    return drawing.substr(1 + row * (side + 1), side);
}

// Every row as long as the drawing is high, every symbol in the palette.
constexpr bool wellDrawn(std::string_view drawing)
{
    const int side = sideOf(drawing);
    if (side <= 0 || drawing.size() != static_cast<std::size_t>(1 + side * (side + 1)))
        return false;
    for (int row = 0; row < side; ++row) {
        if (drawing[(row + 1) * (side + 1)] != '\n')
            return false;
        for (char symbol : rowOf(drawing, row)) {
            if (shadeOf(symbol) == nullptr)
                return false;
        }
    }
    return true;
}

static_assert(wellDrawn(large) && wellDrawn(small),
              "a drawing is not square or not in the palette");

QPixmap pixmapOf(std::string_view drawing)
{
    const int side = sideOf(drawing);
    QImage picture(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        const std::string_view row = rowOf(drawing, y);
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, shadeOf(row[x])->colour);
    }
    return QPixmap::fromImage(picture);
}

} // namespace

QIcon defaultApplicationIcon()
{
    QIcon icon;
    icon.addPixmap(pixmapOf(large));
    icon.addPixmap(pixmapOf(small));
    return icon;
}
