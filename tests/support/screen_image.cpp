#include "support/screen_image.h"

#include "support/temporary_folder.h"
#include "support/test_network.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// How far a channel must lie from the background to count as drawn: more than anti-aliasing
// noise, less than the faintest text colour.
constexpr int INK_THRESHOLD = 48;

constexpr int CONVERT_TIMEOUT_MS = 30000;

std::uint32_t packed(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue;
}

int channel(std::uint32_t colour, int shift)
{
    return int((colour >> shift) & 0xff);
}

bool clearlyUnlike(std::uint32_t colour, std::uint32_t other)
{
    for (int shift : {0, 8, 16})
        if (std::abs(channel(colour, shift) - channel(other, shift)) > INK_THRESHOLD)
            return true;
    return false;
}

// Runs ImageMagick's convert from one file to another; the files' names give the formats.
void convertFile(const std::string& from, const std::string& to)
{
    HostProcess convert =
        startProcess({"/bin/sh", "-c", "exec convert \"$@\" 2>&1", "sh", from, to});
    if (convert.wait(CONVERT_TIMEOUT_MS) != 0)
        throw std::runtime_error("convert " + from + " " + to + " failed: " + convert.output());
}

// Skips blanks and comments between the fields of a PPM header.
void skipSeparators(std::istream& in)
{
    for (;;) {
        int next = in.peek();
        if (next == '#') {
            std::string comment;
            std::getline(in, comment);
        } else if (next == ' ' || next == '\n' || next == '\r' || next == '\t') {
            in.get();
        } else {
            return;
        }
    }
}

int headerNumber(std::istream& in)
{
    skipSeparators(in);
    int number = -1;
    in >> number;
    return number;
}

ScreenImage readPpm(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic(2, '\0');
    in.read(magic.data(), 2);
    int width = headerNumber(in);
    int height = headerNumber(in);
    int maximum = headerNumber(in);
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
        throw std::runtime_error("not an 8-bit PPM picture: " + file.string());
    in.get();
    std::vector<std::uint8_t> rgb(std::size_t(width) * std::size_t(height) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    if (!in)
        throw std::runtime_error("truncated picture: " + file.string());
    return ScreenImage(width, height, std::move(rgb));
}

} // namespace

ScreenRect ScreenRect::inset(int pixels) const
{
    return {x + pixels, y + pixels, std::max(0, width - 2 * pixels),
            std::max(0, height - 2 * pixels)};
}

std::string describe(const ScreenRect& rect)
{
    std::ostringstream text;
    text << rect.width << "x" << rect.height << "+" << rect.x << "+" << rect.y;
    return text.str();
}

std::string describe(const std::vector<InkBand>& bands)
{
    std::ostringstream text;
    text << "rows";
    for (std::size_t index = 0; index < bands.size(); ++index)
        text << (index == 0 ? " " : ", ") << bands[index].top << "-"
             << bands[index].top + bands[index].height - 1;
    return text.str();
}

ScreenImage::ScreenImage(int width, int height, std::vector<std::uint8_t> rgb)
    : width_(width), height_(height), rgb_(std::move(rgb))
{
}

ScreenImage ScreenImage::load(const std::filesystem::path& file)
{
    std::filesystem::path folder = makeTemporaryFolder("quillmere-picture");
    std::filesystem::path ppm = folder / "picture.ppm";
    try {
        convertFile(file.string(), "ppm:" + ppm.string());
        ScreenImage image = readPpm(ppm);
        std::filesystem::remove_all(folder);
        return image;
    } catch (...) {
        std::filesystem::remove_all(folder);
        throw;
    }
}

std::uint32_t ScreenImage::pixel(int x, int y) const
{
    std::size_t at = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 3;
    return packed(rgb_[at], rgb_[at + 1], rgb_[at + 2]);
}

ScreenImage ScreenImage::crop(const ScreenRect& rect) const
{
    int left = std::clamp(rect.x, 0, width_);
    int top = std::clamp(rect.y, 0, height_);
    int right = std::clamp(rect.x + rect.width, left, width_);
    int bottom = std::clamp(rect.y + rect.height, top, height_);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t(right - left) * std::size_t(bottom - top) * 3);
    for (int y = top; y < bottom; ++y) {
        auto row = rgb_.begin() +
            std::ptrdiff_t((std::size_t(y) * std::size_t(width_) + std::size_t(left)) * 3);
        rgb.insert(rgb.end(), row, row + std::ptrdiff_t(right - left) * 3);
    }
    return ScreenImage(right - left, bottom - top, std::move(rgb));
}

void ScreenImage::save(const std::filesystem::path& file) const
{
    std::filesystem::path folder = makeTemporaryFolder("quillmere-picture");
    std::filesystem::path ppm = folder / "picture.ppm";
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << width_ << " " << height_ << "\n255\n";
        out.write(reinterpret_cast<const char*>(rgb_.data()), std::streamsize(rgb_.size()));
    }
    try {
        convertFile(ppm.string(), "png:" + file.string());
    } catch (...) {
        std::filesystem::remove_all(folder);
        throw;
    }
    std::filesystem::remove_all(folder);
}

std::uint32_t ScreenImage::background() const
{
    std::map<std::uint32_t, int> counts;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            ++counts[pixel(x, y)];
    auto most =
        std::max_element(counts.begin(), counts.end(), [](const auto& left, const auto& right) {
            return left.second < right.second;
        });
    return most == counts.end() ? 0 : most->first;
}

bool ScreenImage::rowHasInk(int y, std::uint32_t backgroundColour) const
{
    for (int x = 0; x < width_; ++x)
        if (clearlyUnlike(pixel(x, y), backgroundColour))
            return true;
    return false;
}

std::vector<InkBand> ScreenImage::inkBands() const
{
    std::vector<InkBand> bands;
    std::uint32_t backgroundColour = background();
    for (int y = 0; y < height_; ++y) {
        if (!rowHasInk(y, backgroundColour))
            continue;
        if (!bands.empty() && bands.back().top + bands.back().height == y)
            ++bands.back().height;
        else
            bands.push_back({y, 1});
    }
    return bands;
}

ScreenRect ScreenImage::inkBounds(std::uint32_t backgroundColour) const
{
    int left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (clearlyUnlike(pixel(x, y), backgroundColour)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

bool ScreenImage::sameInkAs(const ScreenImage& other) const
{
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    std::uint32_t ownBackground = background();
    std::uint32_t otherBackground = other.background();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (clearlyUnlike(pixel(x, y), ownBackground) !=
                clearlyUnlike(other.pixel(x, y), otherBackground))
                return false;
    return true;
}
