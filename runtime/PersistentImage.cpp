#include "runtime/PersistentImage.h"

#include <QPainter>

#include "runtime/PictureImage.h"
#include "runtime/PixelBuffer.h"
#include "runtime/PixelKernels.h"
#include "runtime/PreparedPaints.h"
#include "runtime/SmoothScale.h"
#include "runtime/ResolveColour.h"

namespace rt {
namespace {

// Raster operations ignore alpha, so clear parts are first laid over a colour.
QImage Flattened(const QImage& source, QRgb under) {
    if (!source.hasAlphaChannel()) return source;
    QImage flat(source.size(), QImage::Format_RGB32);
    flat.fill(under);
    QPainter painter(&flat);
    painter.drawImage(0, 0, source);
    return flat;
}

}  // namespace

QRgb PersistentImage::Background() const { return ResolveColour(backColor_).rgb(); }

void PersistentImage::Redraw(QSize size, const Picture& picture) {
    // A fresh buffer when the old one is shared with a picture: filling it would copy it first.
    if (image_.size() != size || !image_.isDetached()) image_ = NewPixelBuffer(size.width(), size.height());
    blank_ = true;
    if (!picture.IsEmpty()) {
        Materialize();
        QPainter painter(&image_);
        painter.drawImage(0, 0, picture.Pixels());
    }
}

void PersistentImage::Resize(QSize size) {
    if (size == image_.size()) return;
    if (blank_) {
        image_ = NewPixelBuffer(size.width(), size.height());
        return;
    }
    QImage grown = NewPixelBuffer(size.width(), size.height());
    grown.fill(Background());
    if (!image_.isNull()) {
        QPainter painter(&grown);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, image_);
    }
    image_ = grown;
}

const QImage& PersistentImage::Pixels() const {
    Materialize();
    return image_;
}

void PersistentImage::Materialize() const {
    if (!blank_) return;
    blank_ = false;
    image_.fill(Background());
}

void PersistentImage::Paint(const Picture& picture, const QRect& target, RasterOp op) {
    if (picture.IsEmpty() || target.width() <= 0 || target.height() <= 0) return;
    const QImage& source = picture.Pixels();
    // Made ahead, on the thread that decoded the picture, by this very code.
    if (blank_ && target == image_.rect()) {
        if (std::optional<QImage> made = PreparedPaints::Take(source, target.size(), op, Background())) {
            image_ = std::move(*made);
            blank_ = false;
            return;
        }
    }
    if (PaintWhole(source, target, op)) return;
    Materialize();
    const bool scaled = target.size() != source.size();
    if (op == SRCCOPY && scaled && DrawSmoothScaled(image_, target, source)) return;

    QPainter painter(&image_);
    if (op == SRCAND) {
        // Nearest-pixel scaling keeps the AND exact: no blended colours appear.
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.drawImage(target, Flattened(source, qRgb(255, 255, 255)));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
        if (source.hasAlphaChannel()) {
            painter.fillRect(target, Background());
        } else {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        }
        painter.drawImage(target, source);
    }
}

// Two paints in one pass over memory: an opaque picture shrunk to exactly three
// quarters, and an unscaled AND over a blank image. False leaves the paint to
// QPainter.
bool PersistentImage::PaintWhole(const QImage& source, const QRect& target, RasterOp op) {
    if (source.format() != QImage::Format_RGB32 || !image_.rect().contains(target)) return false;
    const bool whole = target == image_.rect();
    const bool shrink = op == SRCCOPY && source.width() % 4 == 0 && source.height() % 4 == 0 &&
                        target.width() * 4 == source.width() * 3 && target.height() * 4 == source.height() * 3;
    const bool andOverBlank = op == SRCAND && blank_ && whole && target.size() == source.size();
    if (!shrink && !andOverBlank) return false;
    const QRgb background = Background();
    // A blank image is a buffer not written yet.
    bool fresh = blank_;
    if (!image_.isDetached()) {
        // Shared with a picture: a paint over all of it needs no copy of the old pixels.
        if (!whole) return false;
        image_ = NewPixelBuffer(image_.width(), image_.height());
        fresh = true;
    }
    // Written whole, row after row: a fresh buffer's pages are mapped ahead of the rows.
    if (whole && fresh) MapPagesAheadOfRows(image_);
    if (!whole) Materialize();
    blank_ = false;
    const qsizetype bytesPerLine = image_.bytesPerLine();
    uint8_t* at = image_.bits() + target.y() * bytesPerLine + target.x() * 4;
    if (shrink)
        ShrinkToThreeQuarters(source.constBits(), size_t(source.bytesPerLine()), source.width(), source.height(), at,
                              size_t(bytesPerLine));
    else
        AndWithColour(source.constBits(), size_t(source.bytesPerLine()), background, target.width(), target.height(),
                      at, size_t(bytesPerLine));
    return true;
}

}  // namespace rt
