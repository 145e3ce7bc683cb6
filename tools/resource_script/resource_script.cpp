// Writes the program's resources as a Windows resource script, from the same tables the Linux
// build links in: resources.rc with the menus and dialog templates, and the icon beside it as an
// .ico file. The Windows build compiles the script, so both builds carry the same resources.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/user_interface.h"

namespace {

constexpr int ICON_PALETTE_SIZE = 256; // an 8-bit icon image always carries a full palette
constexpr int ICON_FILE_HEADER_SIZE = 6;
constexpr int ICON_DIRECTORY_ENTRY_SIZE = 16;
constexpr int BITMAP_INFO_HEADER_SIZE = 40;

// Resource scripts double a quote inside a string and escape a backslash.
std::string quoted(const char* text)
{
    std::string result = "\"";
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '"')
            result += "\"\"";
        else if (*c == '\\')
            result += "\\\\";
        else
            result += *c;
    }
    return result + "\"";
}

std::string hex(DWORD value)
{
    char text[sizeof "0x12345678"];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

void writeMenuItems(std::ostream& out, const MenuTemplate& menu, const std::string& indent)
{
    out << indent << "BEGIN\n";
    for (int i = 0; i < menu.itemCount; ++i) {
        const MenuItemTemplate& item = menu.items[i];
        if (item.flags & MF_SEPARATOR) {
            out << indent << "    MENUITEM SEPARATOR\n";
            continue;
        }
        if (item.flags & MF_POPUP) {
            out << indent << "    POPUP " << quoted(item.text) << "\n";
            writeMenuItems(out, *item.popup, indent + "    ");
            continue;
        }
        out << indent << "    MENUITEM " << quoted(item.text) << ", " << item.id;
        if (item.flags & MF_GRAYED)
            out << ", GRAYED";
        if (item.flags & MF_CHECKED)
            out << ", CHECKED";
        out << "\n";
    }
    out << indent << "END\n";
}

void writeDialog(std::ostream& out, WORD id, const DialogTemplate& dialog)
{
    out << id << " DIALOGEX " << dialog.x << ", " << dialog.y << ", " << dialog.cx << ", "
        << dialog.cy << "\n";
    out << "STYLE " << hex(dialog.style) << "\n";
    out << "EXSTYLE " << hex(dialog.exStyle) << "\n";
    if (dialog.className != nullptr)
        out << "CLASS " << quoted(dialog.className) << "\n";
    out << "CAPTION " << quoted(dialog.caption) << "\n";
    out << "FONT " << dialog.pointSize << ", " << quoted(dialog.typeface) << "\n";
    out << "BEGIN\n";
    for (int i = 0; i < dialog.itemCount; ++i) {
        const DialogItemTemplate& item = dialog.items[i];
        out << "    CONTROL " << quoted(item.text) << ", " << item.id << ", "
            << quoted(item.className) << ", " << hex(item.style) << ", " << item.x << ", " << item.y
            << ", " << item.cx << ", " << item.cy << ", " << hex(item.exStyle) << "\n";
    }
    out << "END\n\n";
}

void putWord(std::vector<BYTE>& bytes, unsigned value)
{
    bytes.push_back(static_cast<BYTE>(value & 0xff));
    bytes.push_back(static_cast<BYTE>((value >> 8) & 0xff));
}

void putDword(std::vector<BYTE>& bytes, std::uint32_t value)
{
    putWord(bytes, value & 0xffff);
    putWord(bytes, value >> 16);
}

// An icon file of one image: a bitmap header of twice the height (colour rows, then the mask),
// the palette, the colour rows and the mask rows, each bottom row first.
std::vector<BYTE> iconFile(const IconImage& image)
{
    const int pixelRowBytes = (image.width + 3) / 4 * 4;
    const int maskRowBytes = (image.width + 31) / 32 * 4;
    const auto imageSize =
        static_cast<std::uint32_t>(BITMAP_INFO_HEADER_SIZE + 4 * ICON_PALETTE_SIZE +
                                   (pixelRowBytes + maskRowBytes) * image.height);

    std::vector<BYTE> bytes;
    putWord(bytes, 0);
    putWord(bytes, 1); // an icon, not a cursor
    putWord(bytes, 1); // one image
    bytes.push_back(static_cast<BYTE>(image.width));
    bytes.push_back(static_cast<BYTE>(image.height));
    bytes.push_back(0); // 256 colours or more
    bytes.push_back(0);
    putWord(bytes, 1);
    putWord(bytes, 8);
    putDword(bytes, imageSize);
    putDword(bytes, ICON_FILE_HEADER_SIZE + ICON_DIRECTORY_ENTRY_SIZE);

    putDword(bytes, BITMAP_INFO_HEADER_SIZE);
    putDword(bytes, static_cast<std::uint32_t>(image.width));
    putDword(bytes, static_cast<std::uint32_t>(2 * image.height));
    putWord(bytes, 1);
    putWord(bytes, 8);
    for (int field = 0; field < 6; ++field) // no compression; sizes and colour counts implied
        putDword(bytes, 0);

    for (int i = 0; i < ICON_PALETTE_SIZE; ++i) {
        DWORD rgb = i < image.paletteCount ? image.palette[i] : 0;
        bytes.push_back(static_cast<BYTE>(rgb & 0xff));
        bytes.push_back(static_cast<BYTE>((rgb >> 8) & 0xff));
        bytes.push_back(static_cast<BYTE>((rgb >> 16) & 0xff));
        bytes.push_back(0);
    }
    for (int row = image.height - 1; row >= 0; --row) {
        const BYTE* pixels = image.pixels + row * image.width;
        bytes.insert(bytes.end(), pixels, pixels + image.width);
        bytes.insert(bytes.end(), pixelRowBytes - image.width, 0);
    }
    for (int row = image.height - 1; row >= 0; --row) {
        const BYTE* mask = image.andMask + row * maskRowBytes;
        bytes.insert(bytes.end(), mask, mask + maskRowBytes);
    }
    return bytes;
}

bool writeIcon(const std::string& path, const IconImage& image)
{
    std::vector<BYTE> bytes = iconFile(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool writeScript(const std::string& folder, const ModuleResources& resources)
{
    std::ofstream out(folder + "/resources.rc");
    out << "// Made by resource_script from the program's resource tables; do not edit.\n\n";
    for (int i = 0; i < resources.menuCount; ++i) {
        out << resources.menus[i].id << " MENU\n";
        writeMenuItems(out, resources.menus[i].menu, "");
        out << "\n";
    }
    for (int i = 0; i < resources.dialogCount; ++i)
        writeDialog(out, resources.dialogs[i].id, *resources.dialogs[i].dialog);
    for (int i = 0; i < resources.iconCount; ++i) {
        const std::string iconPath =
            folder + "/icon_" + std::to_string(resources.icons[i].id) + ".ico";
        if (!writeIcon(iconPath, *resources.icons[i].image))
            return false;
        out << resources.icons[i].id << " ICON " << quoted(iconPath.c_str()) << "\n";
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    if (!writeScript(argv[1], moduleResources)) {
        std::fprintf(stderr, "%s: cannot write the resource script into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
