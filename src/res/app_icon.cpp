// The program's icon: a blue speech bubble with a quill writing in it, 16 x 16 pixels at 8
// bits per pixel with a 1-bit transparency mask. It is drawn below, one character a pixel;
// the pixel data, palette and mask are made from the drawing when the program is compiled.
#include <array>
#include <cstddef>
#include <string>

#include "res/resource_ids.h"
#include "res/resource_tables.h"

namespace {

constexpr int SIZE = 16;

constexpr const char* appIconArt[SIZE] = {
    "..kkkkkkkkkkkk..", ".kllllllllllllk.", "kllbbbbbbbbwwblk", "klbbbbbbbbwwgbbk",
    "kbbbbbbbbwwgbbbk", "kbbbbbbbwwgbbbbk", "kbbbbbbwwgbbbbbk", "kbbbbbwwgbbbbbbk",
    "kbbbbbwgbbbbbbbk", "kbbbbnybbbbbbbbk", ".kbbnbbbbbbbbbk.", "..kkbbkkkkkkkk..",
    "...kbbk.........", "...kbk..........", "...kk...........", "................",
};

struct Shade {
    char symbol;
    DWORD color; // 0x00RRGGBB
};

// Palette order; '.' is transparent and black, as icon files keep masked pixels.
constexpr Shade shades[] = {
    {'.', 0x000000}, {'k', 0x1B2A49}, {'b', 0x3B82C4}, {'l', 0x8CC4F0},
    {'w', 0xFFFFFF}, {'g', 0xAEB9C6}, {'n', 0x20242C}, {'y', 0xE8B030},
};

// A symbol that is not in the palette stops the compilation.
constexpr BYTE paletteIndex(char symbol)
{
    for (std::size_t i = 0; i < std::size(shades); ++i) {
        if (shades[i].symbol == symbol)
            return static_cast<BYTE>(i);
    }
    throw "a symbol of the icon drawing is not in its palette";
}

constexpr auto appIconPalette = [] {
    std::array<DWORD, 256> palette{};
    for (std::size_t i = 0; i < std::size(shades); ++i)
        palette[i] = shades[i].color;
    return palette;
}();

constexpr auto appIconPixels = [] {
    std::array<BYTE, SIZE * SIZE> pixels{};
    for (int row = 0; row < SIZE; ++row) {
        if (std::char_traits<char>::length(appIconArt[row]) != SIZE)
            throw "a row of the icon drawing is not 16 pixels wide";
        for (int column = 0; column < SIZE; ++column)
            pixels[row * SIZE + column] = paletteIndex(appIconArt[row][column]);
    }
    return pixels;
}();

// Each mask row is padded to 32 bits; a set bit marks a transparent pixel.
constexpr int MASK_ROW_BYTES = 4;

constexpr auto appIconMask = [] {
    std::array<BYTE, SIZE * MASK_ROW_BYTES> mask{};
    for (int row = 0; row < SIZE; ++row) {
        for (int column = 0; column < SIZE; ++column) {
            if (appIconArt[row][column] == '.')
                mask[row * MASK_ROW_BYTES + column / 8] |= static_cast<BYTE>(0x80 >> (column % 8));
        }
    }
    return mask;
}();

const IconImage appIconImage = {
    SIZE,
    SIZE,
    appIconPalette.data(),
    static_cast<int>(appIconPalette.size()),
    appIconPixels.data(),
    appIconMask.data(),
};

} // namespace

const IconResource iconResources[ICON_RESOURCE_COUNT] = {{IDI_APP_ICON, &appIconImage}};
