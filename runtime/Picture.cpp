#include "runtime/Picture.h"

#include <QImage>


namespace rt {

Picture::Picture(const QImage& pixels) {
    if (!pixels.isNull()) pixels_ = std::make_shared<const QImage>(pixels);
}

int Picture::PixelWidth() const { return pixels_ ? pixels_->width() : 0; }
int Picture::PixelHeight() const { return pixels_ ? pixels_->height() : 0; }

const QImage& Picture::Pixels() const {
    static const QImage kNone;
    return pixels_ ? *pixels_ : kNone;
}

}  // namespace rt
