/*
 * Builds encoded pictures in memory, then patches or splices their bytes at fixed format offsets.
 * The results go back as new arrays; the inputs stay as they were.
 */
#include "support/PictureBytes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

#include "support/TestPictures.h"

namespace testpics {
namespace {

void PutLe16(QByteArray& b, int at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void PutLe32(QByteArray& b, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

QByteArray Encoded(const QImage& image, const char* format, int quality) {
    if (QByteArray(format).toUpper() == "GIF") return EncodeGif(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) ADD_FAILURE() << "cannot encode " << format;
    return bytes;
}

// Builds a little TIFF block, wraps it in an APP1 segment and splices that into the JPEG. The
// directory starts at offset 8, right behind the TIFF header.
QByteArray WithOrientation(const QByteArray& jpeg, uint16_t orientation, bool bigEndian) {
    QByteArray tiff;
    auto put16 = [&](uint16_t v) {
        bigEndian ? tiff.append(char(v >> 8)).append(char(v & 0xFF)) : tiff.append(char(v & 0xFF)).append(char(v >> 8));
    };
    auto put32 = [&](uint32_t v) { bigEndian ? (put16(uint16_t(v >> 16)), put16(uint16_t(v))) : (put16(uint16_t(v)), put16(uint16_t(v >> 16))); };
    tiff.append(bigEndian ? "MM" : "II");
    put16(42), put32(8);
    put16(2);                                     // two entries: an unrelated one first
    put16(0x010F), put16(2), put32(4), put32(0);  // maker, ASCII
    // A 16-bit value fills the first half of its four-byte field in either byte order, so the
    // padding comes after it.
    put16(0x0112), put16(3), put32(1), put16(orientation), put16(0);
    put32(0);
    QByteArray app1("\xFF\xE1", 2);
    // The segment length counts its own two bytes and the six of the Exif mark, but not the
    // marker: 2 + 6 + 38 = 46.
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xFF)).append("Exif\0\0", 6).append(tiff);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QByteArray BmpClaiming(const QByteArray& bmp, int width, int height) {
    // 54 bytes are the file header (14) and the info header (40).
    QByteArray b = bmp.left(54 + 256);
    // Unsigned arithmetic, so a negative height wraps instead of overflowing a signed int.
    PutLe32(b, 2, uint32_t(54) + uint32_t(width) * 3 * uint32_t(height));
    PutLe32(b, 18, uint32_t(width));
    PutLe32(b, 22, uint32_t(height));
    PutLe32(b, 34, 0);
    return b;
}

QByteArray JpegClaiming(const QByteArray& jpeg, int width, int height) {
    QByteArray b = jpeg;
    // Behind the two marker bytes come the length (2) and precision (1), then height before width,
    // both big-endian.
    const int sof = int(b.indexOf("\xff\xc0"));
    if (sof < 0) ADD_FAILURE() << "no baseline frame header";
    b[sof + 5] = char(height >> 8);
    b[sof + 6] = char(height & 0xFF);
    b[sof + 7] = char(width >> 8);
    b[sof + 8] = char(width & 0xFF);
    return b;
}

QByteArray GifClaiming(const QByteArray& gif, int width, int height) {
    QByteArray b = gif;
    PutLe16(b, 6, width);
    PutLe16(b, 8, height);
    const uint8_t flags = uint8_t(b[10]);
    // The colour table follows 13 header bytes. Flags 0xF7 give 3 << 8 = 768 bytes of table, so
    // the descriptor is at 781.
    const int descriptor = 13 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0);
    if (b[descriptor] != ',') ADD_FAILURE() << "no image descriptor after the colour table";
    PutLe16(b, descriptor + 5, width);
    PutLe16(b, descriptor + 7, height);
    return b;
}

}  // namespace testpics
