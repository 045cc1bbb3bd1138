#include "support/TestPictures.h"

#include <QImageWriter>

namespace testpics {

rt::Picture Solid(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return rt::Picture(image);
}

QImage Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 5) & 255, (y * 7) & 255, ((x + y) * 3) & 255));
    return image;
}

std::string Write(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    if (!writer.write(image)) return {};
    return path.toStdString();
}

QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0x00FFFFFF; }

}  // namespace testpics
