#pragma once
// A picture's pixels as the run time handles them: a QImage (RGB32, or
// premultiplied ARGB32 when the picture has clear parts). Any QImage converts
// to one, so the run time makes a Picture of a QImage and reads its pixels as one.
#include <QImage>

namespace rt {

struct PictureImage : QImage {
    PictureImage() = default;
    PictureImage(const QImage& image) : QImage(image) {}
};

}  // namespace rt
