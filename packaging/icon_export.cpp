// Writes the program's icon, as drawn in its resources, at the sizes a desktop theme wants:
// PNG files scaled by whole pixels and an SVG of the same picture.
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <cstdio>

#include "platform/resources.h"
#include "res/resource_ids.h"

namespace {

// Null when no icon carries the identifier; main checks for it before anything is drawn.
const IconImage* appIcon()
{
    for (int i = 0; i < moduleResources.iconCount; ++i) {
        if (moduleResources.icons[i].id == IDI_APP_ICON)
            return moduleResources.icons[i].image;
    }
    return nullptr;
}

bool transparentAt(const IconImage& icon, int x, int y)
{
    // Mask rows hold one bit per pixel and are padded to 4 bytes: a width of 32 takes 4 bytes, a
    // width of 48 takes 79 / 32 * 4 = 8.
    const int maskRowBytes = (icon.width + 31) / 32 * 4;
    const BYTE maskByte = icon.andMask[y * maskRowBytes + x / 8];
    // The leftmost pixel is the highest bit: x = 10 is tested in byte 1 with 0x80 >> 2 = 0x20. A
    // set bit means transparent.
    return (maskByte & (0x80 >> (x % 8))) != 0;
}

QColor colourAt(const IconImage& icon, int x, int y)
{
    if (transparentAt(icon, x, y))
        return Qt::transparent;
    // Unlike the mask, the pixels have one palette index each and no padding between rows.
    const DWORD rgb = icon.palette[icon.pixels[y * icon.width + x]];
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

bool writePng(const IconImage& icon, int size, const QString& path)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // Each target pixel takes the nearest source pixel towards the top left, without blending.
    // From 32 to 48, x = 0, 1, 2 read columns 0, 0, 1. Multiplying before dividing keeps the
    // integer division from giving 0 throughout.
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            image.setPixelColor(x, y,
                                colourAt(icon, x * icon.width / size, y * icon.height / size));
    }
    return image.save(path, "PNG");
}

bool writeSvg(const IconImage& icon, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << icon.width << ' '
        << icon.height << "\" width=\"256\" height=\"256\" shape-rendering=\"crispEdges\">\n";
    // One rectangle per run of equal pixels in a row.
    for (int y = 0; y < icon.height; ++y) {
        // The step is at the end of the body: x moves on by the run, which is at least 1, so the
        // loop ends.
        for (int x = 0; x < icon.width;) {
            const QColor colour = colourAt(icon, x, y);
            int run = 1;
            while (x + run < icon.width && colourAt(icon, x + run, y) == colour)
                ++run;
            // name() leaves out the alpha, so a transparent run would be painted black if it were
            // written.
            if (colour.alpha() != 0) {
                out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << run
                    << "\" height=\"1\" fill=\"" << colour.name() << "\"/>\n";
            }
            x += run;
        }
    }
    out << "</svg>\n";
    return out.status() == QTextStream::Ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    // Qt picks its platform plugin when the application object is made, so this comes first; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const IconImage* icon = appIcon();
    if (icon == nullptr) {
        std::fprintf(stderr, "the program has no icon resource\n");
        return 1;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The first file that fails ends the run with 1, and the sizes after it are not written.
    for (int size : {16, 32, 48}) {
        if (!writePng(*icon, size, QStringLiteral("%1/quillmere-%2.png").arg(folder).arg(size)))
            return 1;
    }
    return writeSvg(*icon, folder + QStringLiteral("/quillmere.svg")) ? 0 : 1;
}
