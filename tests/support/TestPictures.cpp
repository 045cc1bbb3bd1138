/*
 * Makes test images in memory, saves them through Qt, and encodes GIFs by hand. The GIF encoder
 * maps each pixel to a fixed 256-colour table and emits the indexes as LZW codes without
 * compressing them.
 */
#include "runtime/PictureImage.h"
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

QByteArray EncodeGif(const QImage& image) {
    QByteArray out("GIF89a");
    auto put16 = [&](int v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    put16(image.width());
    put16(image.height());
    out.append(char(0xF7)).append('\0').append('\0');  // global table of 256 colours
    // The index holds its colour as rrrgggbb bits, each part stretched to 0..255: 37 (001 001 01)
    // becomes 36, 36, 85.
    for (int i = 0; i < 256; ++i)
        out.append(char((i >> 5) * 255 / 7)).append(char(((i >> 2) & 7) * 255 / 7)).append(char((i & 3) * 255 / 3));
    out.append(',');
    put16(0);
    put16(0);
    put16(image.width());
    put16(image.height());
    out.append('\0').append(char(8));  // no local table; 8-bit codes

    // Literal codes only, 9 bits wide, with a clear code often enough that the width never grows.
    QByteArray data;
    uint32_t bits = 0;
    int count = 0;
    // Packs codes lowest bit first; fewer than 8 bits stay behind for the next call.
    auto putCode = [&](int code) {
        bits |= uint32_t(code) << count;
        count += 9;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    int sinceClear = 0;
    putCode(256);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // A decoder adds one table entry per code after the first, starting at 258. 250 codes
            // reach 506, below the 511 at which codes would widen.
            if (sinceClear == 250) {
                putCode(256);
                sinceClear = 0;
            }
            const QRgb c = image.pixel(x, y);
            // Red 200, green 100, blue 50 give 192 | 12 | 0 = 204.
            putCode((qRed(c) >> 5) << 5 | (qGreen(c) >> 5) << 2 | (qBlue(c) >> 6));
            ++sinceClear;
        }
    putCode(257);
    if (count > 0) data.append(char(bits & 0xFF));
    // A sub-block's length is a single byte, hence at most 255 data bytes; the zero length after
    // the loop ends the data.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        out.append(char(block.size())).append(block);
    }
    out.append('\0').append(';');
    return out;
}

QRgb PixelAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0x00FFFFFF; }

}  // namespace testpics
