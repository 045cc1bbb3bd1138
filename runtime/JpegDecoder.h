#pragma once
// JPEG files decoded by libjpeg-turbo straight into the 32-bit pixels pictures
// keep: no conversion pass and no copy after decoding. The file is read as the
// decoder asks for it, never more. A decode either writes every pixel or the
// file is refused: no picture ever holds memory the decoder did not write.
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <cstdint>

namespace rt {

struct JpegLimits {
    int64_t maxPixels = 0;        // pictures above this are refused from their header
    int64_t memoryAvailable = 0;  // bytes the decode may take in all; beyond, refused before any is taken
};

struct JpegDecoding {
    enum Outcome {
        Decoded,       // image holds the upright picture, Format_RGB32, every pixel written
        TooLarge,      // size is the claimed size; nothing was allocated
        OutOfMemory,   // bytesNeeded would not fit in memoryAvailable; nothing was allocated
        NotHandled,    // not a JPEG this decoder reads (not a JPEG, CMYK): ask Qt's reader
        NotSupported,  // a JPEG of a kind no reader here knows (12-bit, lossless, hierarchical)
        Damaged,       // the data is broken where no picture can be made of it
        TooManyScans,  // a progressive file whose scans would take far too long to decode
    };
    Outcome outcome = NotHandled;
    QImage image;
    QSize size;
    int64_t bytesNeeded = 0;  // what the decode takes: pixels, coefficients, turning upright
};

// Reads an open file from its current position. A file cut short decodes as far
// as it goes and the rest is grey (a warning of the decoder); other faults that
// leave any row unwritten refuse the file. Progressive files may have at most
// kMaxJpegScans scans, and their scans may together make the decoder visit no
// more blocks than the file's size justifies (see JpegDecoder.cpp).
JpegDecoding DecodeJpeg(QIODevice& file, const JpegLimits& limits);

// As TurboJPEG's TJFLAG_LIMITSCANS: more scans than this is no photo.
constexpr int kMaxJpegScans = 500;

}  // namespace rt
