#pragma once
// JPEG files decoded by libjpeg-turbo straight into the 32-bit pixels pictures
// keep: no conversion pass and no copy after decoding. Anything it cannot read
// is left to Qt's reader.
#include <QFile>
#include <QImage>
#include <QSize>
#include <cstdint>

namespace rt {

struct JpegDecoding {
    enum Outcome {
        Decoded,     // image holds the upright picture, Format_RGB32
        TooLarge,    // size is the claimed size; nothing was allocated
        NotHandled,  // not a JPEG this decoder reads: ask Qt's reader
        NotSupported,  // a JPEG of a kind no reader here knows (12-bit, lossless, hierarchical)
    };
    Outcome outcome = NotHandled;
    QImage image;
    QSize size;
};

// Reads an open file from its start and leaves its position there. Pictures above
// maxPixels are refused from their header. A file cut short decodes as far as it
// goes, as Qt's reader does.
JpegDecoding DecodeJpeg(QFile& file, int64_t maxPixels);

// The EXIF orientation (1 to 8) of JPEG data, 1 when it has none.
int JpegOrientation(const unsigned char* data, size_t size);

}  // namespace rt
