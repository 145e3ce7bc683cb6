#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <unordered_set>

#include "platform/qt/qt_application.h"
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

// System icons are shared, live as long as the process and are never destroyed.
HICON systemIcon(LPCSTR name)
{
    static HICON__* application = nullptr;
    static HICON__* logo = nullptr;
    QStyle* style = qtApplication().style();
    if (name == IDI_APPLICATION) {
        if (application == nullptr)
            application = new HICON__{style->standardIcon(QStyle::SP_TitleBarMenuButton)};
        return application;
    }
    if (name == IDI_WINLOGO) {
        if (logo == nullptr)
            logo = new HICON__{style->standardIcon(QStyle::SP_ComputerIcon)};
        return logo;
    }
    return nullptr;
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
    if (icon != nullptr && icon == systemIcon(IDI_APPLICATION))
        return TRUE;
    if (icon != nullptr && icon == systemIcon(IDI_WINLOGO))
        return TRUE;
    if (moduleIcons().erase(icon) == 0)
        return FALSE;
    delete icon;
    return TRUE;
}
