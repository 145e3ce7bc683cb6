#include <QImage>
#include <QPixmap>
#include <unordered_set>

#include "platform/qt/qt_application.h"
#include "platform/user/default_application_icon.h"
#include "platform/user/icon_handle.h"
#include "platform/user/resource_lookup.h"
#include "platform/user_interface.h"

namespace {

// Rows of an icon image are padded to 32 bits, as in an icon file.
int paddedRowBytes(int width, int bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

bool transparentAt(const IconImage& image, int x, int y)
{
    const BYTE* row = image.andMask + y * paddedRowBytes(image.width, 1);
    return (row[x / 8] & (0x80 >> (x % 8))) != 0;
}

QRgb colourAt(const IconImage& image, int x, int y)
{
    BYTE index = image.pixels[y * paddedRowBytes(image.width, 8) + x];
    DWORD colour = index < image.paletteCount ? image.palette[index] : 0;
    return qRgb((colour >> 16) & 0xff, (colour >> 8) & 0xff, colour & 0xff);
}

QImage imageOf(const IconImage& image)
{
    QImage picture(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            picture.setPixel(
                x, y, transparentAt(image, x, y) ? qRgba(0, 0, 0, 0) : colourAt(image, x, y));
    }
    return picture;
}

const IconImage* findIcon(HINSTANCE instance, LPCSTR name)
{
    const IconResource* found = findResource(instance->icons, instance->iconCount, name);
    return found != nullptr ? found->image : nullptr;
}

// The icons loaded from a module, which DestroyIcon releases.
std::unordered_set<HICON>& moduleIcons()
{
    static auto* icons = new std::unordered_set<HICON>;
    return *icons;
}

// Where a system icon is kept, by its name; none for a name the stand-in has no picture for.
// Windows' IDI_WINLOGO is the default application icon too, after Windows 2000's logo.
HICON__** systemIconSlot(LPCSTR name)
{
    static HICON__* application = nullptr;
    static HICON__* logo = nullptr;
    if (name == IDI_APPLICATION)
        return &application;
    if (name == IDI_WINLOGO)
        return &logo;
    return nullptr;
}

// System icons are shared, live as long as the process and are never destroyed.
HICON systemIcon(LPCSTR name)
{
    HICON__** slot = systemIconSlot(name);
    if (slot == nullptr)
        return nullptr;
    if (*slot == nullptr) {
        qtApplication();
        *slot = new HICON__{defaultApplicationIcon()};
    }
    return *slot;
}

// Asks without making them: only a loaded system icon can be handed back.
bool isSystemIcon(HICON icon)
{
    return icon != nullptr &&
        (icon == *systemIconSlot(IDI_APPLICATION) || icon == *systemIconSlot(IDI_WINLOGO));
}

} // namespace

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (instance == nullptr)
        return systemIcon(name);
    const IconImage* image = findIcon(instance, name);
    if (image == nullptr)
        return nullptr;
    qtApplication();
    auto* icon = new HICON__{QIcon(QPixmap::fromImage(imageOf(*image)))};
    moduleIcons().insert(icon);
    return icon;
}

BOOL DestroyIcon(HICON icon)
{
    if (isSystemIcon(icon))
        return TRUE;
    if (moduleIcons().erase(icon) == 0)
        return FALSE;
    delete icon;
    return TRUE;
}
