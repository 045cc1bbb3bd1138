#pragma once
// A picture box's persistent image, without the box: device pixels of one size,
// BackColor where nothing was painted, and pictures painted into it stretched
// with a raster operation. It knows no window; the box shows it.
#include <QImage>
#include <QRect>
#include <cstdint>

#include "runtime/Picture.h"
#include "runtime/PictureImage.h"
#include "runtime/RasterOp.h"

namespace rt {

class PersistentImage {
public:
    // No pixels: a box without AutoRedraw, or before its first Redraw.
    bool IsNull() const { return image_.isNull(); }
    QSize Size() const { return image_.size(); }

    uint32_t BackColor() const { return backColor_; }
    // Takes effect at the next Redraw or Resize, as a box repaints on a new BackColor.
    void SetBackColor(uint32_t colour) { backColor_ = colour; }
    // BackColor as the colour it names (system colours resolved).
    QRgb Background() const;

    // Becomes size of BackColor covered by picture at the top left; all painted is lost.
    void Redraw(QSize size, const Picture& picture);
    // Growing fills the new area with BackColor; what was painted stays.
    void Resize(QSize size);
    // Gives up the pixels.
    void Clear() { image_ = QImage(); }

    // Paints the whole picture stretched into target (pixels, any place), clipped
    // to the image. SRCCOPY smooths a stretched copy and lays a picture with alpha
    // over BackColor; SRCAND is an exact bitwise AND of each pixel, nearest pixel.
    void Paint(const Picture& picture, const QRect& target, RasterOp op);

    // The pixels, BackColor where nothing was painted.
    const QImage& Pixels() const;
    // True when pixels are this image's own, as a picture made of Pixels() holds them.
    bool Holds(const QImage& pixels) const {
        return pixels.cacheKey() == image_.cacheKey() && pixels.size() == image_.size();
    }

private:
    // Fills a blank image; until then its pixels are not yet written.
    void Materialize() const;
    bool PaintWhole(const QImage& source, const QRect& target, RasterOp op);

    mutable QImage image_;
    // The image is all BackColor, not yet filled: a paint covering it all skips
    // the fill, and resizing it copies nothing.
    mutable bool blank_ = false;
    uint32_t backColor_ = 0x80000005;
};

}  // namespace rt
