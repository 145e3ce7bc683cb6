#include "platform/shell/tray_picture.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QIconEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

namespace {

// The sizes offered to a StatusNotifier host, which picks the nearest to its slot: those of
// panels at scale factors 1 to 3. An XEmbed slot of any other size is drawn for just as well.
constexpr int OFFERED_SIZES[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};

class ScaledPicture : public QIconEngine {
public:
    explicit ScaledPicture(QImage picture) : picture_(std::move(picture)) { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        if (rect.isEmpty())
            return;
        // The painter works in logical pixels; the picture is made for the device's own, so
        // that the window's size in device pixels is what it fills.
        const qreal ratio =
            painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1;
        const QSize slot(qRound(rect.width() * ratio), qRound(rect.height() * ratio));
        QPixmap shown = QPixmap::fromImage(scaledTo(slot));
        shown.setDevicePixelRatio(ratio);
        // Centred on whole device pixels: a fraction would blur every pixel of the picture.
        const qreal left = rect.x() + std::floor((slot.width() - shown.width()) / 2.0) / ratio;
        const qreal top = rect.y() + std::floor((slot.height() - shown.height()) / 2.0) / ratio;
        painter->drawPixmap(QPointF(left, top), shown);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return fitted(size); }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return QPixmap::fromImage(scaledTo(size));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int side : OFFERED_SIZES)
            sizes.append(fitted(QSize(side, side)));
        return sizes;
    }

    QIconEngine* clone() const override { return new ScaledPicture(picture_); }
    bool isNull() override { return picture_.isNull(); }

private:
    // The largest size of the picture's shape within the bounds.
    QSize fitted(const QSize& bounds) const
    {
        if (picture_.isNull() || bounds.isEmpty())
            return {};
        return picture_.size().scaled(bounds, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }

    QImage scaledTo(const QSize& bounds) const
    {
        const QSize size = fitted(bounds);
        if (size.isEmpty())
            return {};
        if (size == picture_.size())
            return picture_;
        // Whole-block growth to the first multiple at least as large, then smooth down: pixel
        // art keeps its edges where plain smoothing would blur it.
        const int factor = std::max(
            1, static_cast<int>(std::ceil(static_cast<double>(size.width()) / picture_.width())));
        const QImage blocks = picture_.scaled(picture_.size() * factor, Qt::IgnoreAspectRatio,
                                              Qt::FastTransformation);
        if (blocks.size() == size)
            return blocks;
        return blocks.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QImage picture_;
};

// The icon's largest picture, as its own pixels.
QImage largestPicture(const QIcon& icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return {};
    const QSize largest = *std::max_element(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
        return a.width() * a.height() < b.width() * b.height();
    });
    return icon.pixmap(largest).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QIcon trayPicture(const QIcon& icon)
{
    QImage picture = largestPicture(icon);
    if (picture.isNull())
        return icon;
    return QIcon(new ScaledPicture(std::move(picture)));
}
