#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "platform/kernel.h"
#include "platform/qt/qt_application.h"
#include "platform/resources.h"
#include "platform/shell/tray_picture.h"
#include "platform/user/icon_handle.h"
#include "platform/user_interface.h"

namespace {

// The program's own icon, of 16 pixels, as the notification area gets it.
QIcon programIcon()
{
    qtApplication();
    HICON handle = LoadIconA(&moduleResources, MAKEINTRESOURCEA(1));
    QIcon icon = handle->icon;
    DestroyIcon(handle);
    return icon;
}

// The columns that hold an opaque pixel.
std::pair<int, int> opaqueColumns(const QImage& image)
{
    int first = image.width(), last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

struct Slot {
    int logical;
    qreal ratio;
};

// A window of the slot's logical size on a screen of that many device pixels per logical one,
// as Qt's tray window paints: the picture spans the slot's device pixels, and no more.
TEST(TrayPicture, FillsTheDevicePixelsOfItsSlotAtEveryScale)
{
    const QIcon picture = trayPicture(programIcon());
    for (const Slot slot : {Slot{24, 1}, Slot{19, 1.25}, Slot{16, 1.5}, Slot{12, 2}, Slot{22, 2}}) {
        const int device = qRound(slot.logical * slot.ratio);
        QImage window(device, device, QImage::Format_ARGB32_Premultiplied);
        window.fill(Qt::transparent);
        window.setDevicePixelRatio(slot.ratio);
        {
            QPainter painter(&window);
            picture.paint(&painter, QRect(0, 0, slot.logical, slot.logical));
        }
        const auto [first, last] = opaqueColumns(window);
        EXPECT_EQ(first, 0) << slot.logical << " at " << slot.ratio;
        EXPECT_EQ(last, device - 1) << slot.logical << " at " << slot.ratio;
    }
}

// A StatusNotifier host picks among the sizes offered: those of panels at scales 1 to 3. At a
// whole multiple the drawing's pixels grow as blocks, with no blur.
TEST(TrayPicture, OffersPanelSizesAndGrowsPixelsAsBlocks)
{
    const QIcon source = programIcon();
    const QIcon picture = trayPicture(source);
    const QList<QSize> sizes = picture.availableSizes();
    for (const int side : {16, 22, 24, 32, 44, 48, 64}) {
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
        EXPECT_EQ(picture.pixmap(QSize(side, side)).size(), QSize(side, side)) << side;
    }
    const QImage small =
        source.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage doubled =
        picture.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(doubled, small.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

} // namespace
