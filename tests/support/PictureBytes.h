#pragma once
// Picture files made byte by byte: encodings, orientation tags, headers that
// claim a size their file does not hold.
#include <QByteArray>
#include <QImage>
#include <cstdint>

namespace testpics {

// The image encoded in a format Qt writes ("BMP", "JPEG", "PNG") or as a GIF.
QByteArray Encoded(const QImage& image, const char* format, int quality = -1);

// A JPEG with an EXIF orientation tag, in either byte order, right after its start marker.
QByteArray WithOrientation(const QByteArray& jpeg, uint16_t orientation, bool bigEndian = false);

// A picture whose header claims width x height (negative where the format allows
// it), followed by what pixel data the picture had: a bitmap's first 256 bytes, a
// baseline JPEG's or a GIF without extensions' whole data.
QByteArray BmpClaiming(const QByteArray& bmp, int width, int height);
QByteArray JpegClaiming(const QByteArray& jpeg, int width, int height);
QByteArray GifClaiming(const QByteArray& gif, int width, int height);

}  // namespace testpics
