#pragma once
// Pictures and files made by the tests themselves.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <string>

#include "runtime/Picture.h"

namespace testpics {

// A picture of one colour.
rt::Picture Solid(int width, int height, QColor colour);

// A 47 x 33 gradient whose every pixel differs: red = x * 5, green = y * 7, blue = (x + y) * 3.
QImage Gradient(int width = 47, int height = 33);

// Writes an image to path in a format ("BMP", "JPEG", "GIF"); returns the path.
std::string Write(const QImage& image, const QString& path, const char* format);

// A GIF of the image (Qt reads GIF but cannot write it). Colours are reduced to
// 3-3-2 bits, so red and green keep their top 3 bits and blue its top 2.
QByteArray EncodeGif(const QImage& image);

// The colour of one pixel of a picture, without alpha.
QRgb PixelAt(const QImage& image, int x, int y);

}  // namespace testpics
