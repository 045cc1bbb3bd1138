#include "runtime/JpegDecoder.h"

#include <turbojpeg.h>

#include <QFile>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <memory>

#include "runtime/PixelBuffer.h"

namespace rt {
namespace {

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The layout of Format_RGB32 in memory; the X byte comes out as 0xFF.
constexpr int kPixelFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

uint16_t Read16(const unsigned char* p, bool littleEndian) {
    return littleEndian ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[0] << 8 | p[1]);
}
uint32_t Read32(const unsigned char* p, bool littleEndian) {
    return littleEndian ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                        : uint32_t(uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}

// The orientation tag of the first directory of an EXIF block, 0 when absent.
int TiffOrientation(const unsigned char* tiff, size_t size) {
    if (size < 8) return 0;
    const bool le = tiff[0] == 'I' && tiff[1] == 'I';
    if (!le && !(tiff[0] == 'M' && tiff[1] == 'M')) return 0;
    if (Read16(tiff + 2, le) != 42) return 0;
    const uint32_t directory = Read32(tiff + 4, le);
    if (directory > size - 2) return 0;
    const unsigned entries = Read16(tiff + directory, le);
    for (unsigned i = 0; i < entries; ++i) {
        const size_t at = size_t(directory) + 2 + size_t(i) * 12;
        if (at + 12 > size) return 0;
        if (Read16(tiff + at, le) == 0x0112 && Read16(tiff + at + 2, le) == 3) {
            const int value = Read16(tiff + at + 8, le);
            return value >= 1 && value <= 8 ? value : 0;
        }
    }
    return 0;
}

// Turns the decoded pixels upright the way Qt's reader does with auto-transform.
QImage Upright(QImage image, int orientation) {
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

// Whether the frame header (the first SOFn marker) names a kind of JPEG that
// libjpeg-turbo decodes: 8-bit baseline, extended or progressive. Headers cut
// short are left to the decoder to call damaged.
bool SupportedFrame(const unsigned char* data, size_t size) {
    size_t at = 2;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return true;
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return true;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            const bool known = marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
            return known && (at + 4 >= size || data[at + 4] == 8);
        }
        if (length < 2) return true;
        at += 2 + length;
    }
    return true;
}

}  // namespace

int JpegOrientation(const unsigned char* data, size_t size) {
    size_t at = 2;  // after the start marker
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return 1;
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;  // the pixels begin: no tag came first
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2 || at + 2 + length > size) return 1;
        if (marker == 0xE1 && length >= 8 && std::memcmp(data + at + 4, "Exif\0\0", 6) == 0) {
            if (const int orientation = TiffOrientation(data + at + 10, length - 8)) return orientation;
        }
        at += 2 + length;
    }
    return 1;
}

JpegDecoding DecodeJpeg(QFile& file, int64_t maxPixels) {
    JpegDecoding result;
    const qint64 at = file.pos();
    const auto readFromStart = [&](qint64 bytes) {
        QByteArray data = file.read(bytes);
        file.seek(at);
        return data;
    };
    // The markers up to the frame header, thumbnails included, fit in the first bytes.
    const QByteArray head = readFromStart(256 * 1024);
    const auto* headData = reinterpret_cast<const unsigned char*>(head.constData());
    if (head.size() < 4 || headData[0] != 0xFF || headData[1] != 0xD8 || headData[2] != 0xFF) return result;

    if (!SupportedFrame(headData, size_t(head.size()))) {
        result.outcome = JpegDecoding::NotSupported;
        return result;
    }
    const Handle handle(tjInitDecompress());
    if (!handle) return result;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), headData, static_cast<unsigned long>(head.size()), &width, &height,
                            &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0)
        return result;
    if (int64_t(width) * height > maxPixels) {
        result.outcome = JpegDecoding::TooLarge;
        result.size = QSize(width, height);
        return result;
    }

    // Compressed data is never larger than the raw pixels; whatever follows them is not read.
    const qint64 limit = std::min<qint64>(file.size() - at, qint64(width) * height * 4 + 1024 * 1024);
    const QByteArray bytes = limit <= head.size() ? head.left(int(limit)) : readFromStart(limit);
    if (bytes.size() < 4) return result;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());

    QImage image = NewPixelBuffer(width, height);  // the decode writes every pixel
    if (image.isNull()) return result;
    if (tjDecompress2(handle.get(), data, size, image.bits(), width,
                      int(image.bytesPerLine()), height, kPixelFormat, 0) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return result;  // CMYK and the like: Qt's reader knows more
    result.outcome = JpegDecoding::Decoded;
    result.image = Upright(std::move(image), JpegOrientation(data, size_t(size)));
    return result;
}

}  // namespace rt
