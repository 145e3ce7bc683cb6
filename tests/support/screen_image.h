// Pictures of a virtual screen, read back as pixels: crops of windows compared with each other,
// and the rows of text in an area counted, so that tests read what a user sees without OCR.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int centerX() const { return x + width / 2; }
    int centerY() const { return y + height / 2; }
    // The rectangle shrunk by the given number of pixels on every side.
    ScreenRect inset(int pixels) const;
    bool operator==(const ScreenRect&) const = default;
};

std::string describe(const ScreenRect& rect);

// A run of pixel rows that hold something other than the area's background: one line of text.
struct InkBand {
    int top = 0; // first row, from the top of the image
    int height = 0;
};

// "rows 3-13, 20-30": where the bands lie, for messages.
std::string describe(const std::vector<InkBand>& bands);

class ScreenImage {
public:
    ScreenImage() = default;
    ScreenImage(int width, int height, std::vector<std::uint8_t> rgb);

    // Reads a picture file of any format that ImageMagick's convert reads.
    static ScreenImage load(const std::filesystem::path& file);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::uint32_t pixel(int x, int y) const;

    // The part inside rect, clipped to the image.
    ScreenImage crop(const ScreenRect& rect) const;
    // Writes the picture as PNG.
    void save(const std::filesystem::path& file) const;

    // The most frequent colour, which in a window's area is its background.
    std::uint32_t background() const;
    // The runs of rows that hold pixels clearly unlike the background, top to bottom.
    std::vector<InkBand> inkBands() const;
    // Whether some pixel is clearly unlike the background.
    bool hasInk() const { return !inkBands().empty(); }
    // The smallest rectangle that holds every pixel clearly unlike the background, its own or
    // the one given; an empty one at 0,0 where there is none.
    ScreenRect inkBounds() const { return inkBounds(background()); }
    ScreenRect inkBounds(std::uint32_t backgroundColour) const;
    // Whether both pictures have the same size and their drawn pixels in the same places, each
    // against its own background: the same text, whatever the shades of the colours.
    bool sameInkAs(const ScreenImage& other) const;

    bool operator==(const ScreenImage& other) const = default;

private:
    bool rowHasInk(int y, std::uint32_t backgroundColour) const;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> rgb_;
};
