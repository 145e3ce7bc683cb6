// Writes the program's resources as a Windows resource script, from the same tables the Linux
// build links in: resources.rc with the menus and dialog templates, and the program's icon beside
// it as an .ico file of the pictures given, which the build draws from the icon's one vector
// source. The Windows build compiles the script, so both builds carry the same resources.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ios>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/user_interface.h"

namespace {

constexpr int ICON_FILE_HEADER_SIZE = 6;
constexpr int ICON_DIRECTORY_ENTRY_SIZE = 16;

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

// A picture of the icon as its PNG file, whose header gives its size.
struct IconPicture {
    std::vector<BYTE> png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

std::uint32_t bigEndian32(const std::vector<BYTE>& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
        std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
}

bool readPicture(const std::string& path, IconPicture& picture)
{
    static const BYTE signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    constexpr std::size_t WIDTH_AT = 16; // after the signature, the header chunk's length and type
    constexpr std::uint32_t LARGEST = 256;
    std::ifstream in(path, std::ios::binary);
    picture.png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (picture.png.size() < WIDTH_AT + 8 ||
        !std::equal(std::begin(signature), std::end(signature), picture.png.begin()))
        return false;
    picture.width = bigEndian32(picture.png, WIDTH_AT);
    picture.height = bigEndian32(picture.png, WIDTH_AT + 4);
    return picture.width > 0 && picture.width <= LARGEST && picture.height > 0 &&
        picture.height <= LARGEST;
}

// An icon file whose images are PNG pictures, as Windows reads them since Vista: a directory
// entry for each (256 written as 0), then the pictures as they are.
std::vector<BYTE> iconFile(const std::vector<IconPicture>& pictures)
{
    std::vector<BYTE> bytes;
    putWord(bytes, 0);
    putWord(bytes, 1); // an icon, not a cursor
    putWord(bytes, static_cast<unsigned>(pictures.size()));
    auto offset = static_cast<std::uint32_t>(ICON_FILE_HEADER_SIZE +
                                             ICON_DIRECTORY_ENTRY_SIZE * pictures.size());
    for (const IconPicture& picture : pictures) {
        bytes.push_back(static_cast<BYTE>(picture.width & 0xff));
        bytes.push_back(static_cast<BYTE>(picture.height & 0xff));
        bytes.push_back(0); // no palette
        bytes.push_back(0);
        putWord(bytes, 1);
        putWord(bytes, 32);
        putDword(bytes, static_cast<std::uint32_t>(picture.png.size()));
        putDword(bytes, offset);
        offset += static_cast<std::uint32_t>(picture.png.size());
    }
    for (const IconPicture& picture : pictures)
        bytes.insert(bytes.end(), picture.png.begin(), picture.png.end());
    return bytes;
}

bool writeIcon(const std::string& path, const std::vector<IconPicture>& pictures)
{
    std::vector<BYTE> bytes = iconFile(pictures);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool writeScript(const std::string& folder, const ModuleResources& resources,
                 const std::vector<IconPicture>& iconPictures)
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
        if (!writeIcon(iconPath, iconPictures))
            return false;
        out << resources.icons[i].id << " ICON " << quoted(iconPath.c_str()) << "\n";
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER ICON_PICTURE.png...\n", argv[0]);
        return 2;
    }
    std::vector<IconPicture> pictures(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        if (!readPicture(argv[i], pictures[static_cast<std::size_t>(i - 2)])) {
            std::fprintf(stderr, "%s: %s is no PNG picture of an icon size\n", argv[0], argv[i]);
            return 1;
        }
    }
    if (!writeScript(argv[1], moduleResources, pictures)) {
        std::fprintf(stderr, "%s: cannot write the resource script into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
