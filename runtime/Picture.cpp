/*
 * Holds pixels and file name through shared pointers to const, a null pixel pointer being the
 * empty picture.
 */
#include "runtime/Picture.h"

#include "runtime/PictureImage.h"

namespace rt {

Picture::Picture(const PictureImage& pixels) {
    if (!pixels.isNull()) pixels_ = std::make_shared<const PictureImage>(pixels);
}

int Picture::PixelWidth() const { return pixels_ ? pixels_->width() : 0; }
int Picture::PixelHeight() const { return pixels_ ? pixels_->height() : 0; }

const std::string& Picture::File() const {
    // Static, so the returned reference stays valid after the call.
    static const std::string kNone;
    return file_ ? *file_ : kNone;
}

Picture Picture::ReadFrom(const std::string& file) const {
    Picture named = *this;
    // Only the copy is named; it shares pixels_, so SameObject still holds.
    named.file_ = std::make_shared<const std::string>(file);
    return named;
}

const PictureImage& Picture::Pixels() const {
    static const PictureImage kNone;
    return pixels_ ? *pixels_ : kNone;
}

}  // namespace rt
