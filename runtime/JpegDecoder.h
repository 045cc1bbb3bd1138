#pragma once
// JPEG files decoded by libjpeg-turbo straight into the 32-bit pixels pictures
// keep: no conversion pass and no copy after decoding. The file is read as the
// decoder asks for it, never more. A decode either writes every pixel or the
// file is refused: no picture ever holds memory the decoder did not write.
//
// CMYK and YCCK files come out in RGB: inks with an Adobe marker are stored
// inverted (255 = no ink), as Adobe's programs write them; without one, as the
// amount of ink.
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace rt {

struct JpegLimits {
    int64_t maxPixels = 0;  // pictures above this are refused from their header
    // Asked once, with the bytes the decode will take in all, before any is
    // taken; false refuses the file. Null: memory is not asked about.
    std::function<bool(int64_t bytes)> takeMemory;
    // Once a stop is requested, the decode ends within a row or so of blocks (Stopped).
    std::stop_token stop;
};

struct JpegDecoding {
    enum Outcome {
        Decoded,       // image holds the upright picture, Format_RGB32, every pixel written
        TooLarge,      // size is the claimed size; nothing was allocated
        OutOfMemory,   // takeMemory refused bytesNeeded; nothing was allocated
        NotHandled,    // not a JPEG: ask another reader
        NotSupported,  // a JPEG of a kind no reader here knows (12-bit, lossless, hierarchical)
        Damaged,       // the data is broken where no picture can be made of it
        TooManyScans,  // a file whose scans would take far too long to decode
        Stopped,       // stop was set; the picture is dropped
    };
    Outcome outcome = NotHandled;
    QImage image;
    QSize size;
    int64_t bytesNeeded = 0;  // what the decode takes: pixels, coefficients, turning upright
};

// Reads an open file from its current position. A file cut short decodes as far
// as it goes and the rest is grey (a warning of the decoder); other faults that
// leave any row unwritten refuse the file. Files may have at most kMaxJpegScans
// scans, and their scans may together cost no more time than the file's size
// justifies, within about a second on one core (see JpegScanPrices.h).
JpegDecoding DecodeJpeg(QIODevice& file, const JpegLimits& limits);

// As TurboJPEG's TJFLAG_LIMITSCANS: more scans than this is no photo.
constexpr int kMaxJpegScans = 500;

}  // namespace rt
