#pragma once
// Pixel buffers for big pictures. A fresh 24-megapixel picture needs 96 MB that
// the kernel must clear and map; in 4 KB pages that is 24,000 page faults, about
// as long as a third of the JPEG decode. Large buffers are therefore their own
// 2 MB-aligned anonymous mappings, and come uninitialised: whoever allocates one
// writes every pixel once. A buffer that is written row after row (a decode) has
// its pages mapped by a helper thread just ahead of the writer, so that on a
// machine with a core to spare the kernel's work overlaps the decode.
#include <QImage>

namespace rt {

// Buffers from this size on get a mapping of their own.
constexpr qsizetype kMappedPixelBufferBytes = 4 * 1024 * 1024;

// An image of width x height in format (32 bits per pixel or fewer), rows packed
// (bytesPerLine is the row's bytes rounded up to 4), pixels not initialised.
// A large one is a mapping, released by QImage's cleanup function when its last
// copy goes; a small one, or any when the mapping fails, is an ordinary QImage.
// Null when no memory can be had, as a QImage of that size would be.
QImage NewPixelBuffer(int width, int height, QImage::Format format = QImage::Format_RGB32);

// Called just before the caller writes image's rows in order from the top (a
// decode, once its rows start coming): a helper thread maps the pages of a
// large new buffer ahead of it, on a core of its own. Not before the rows come:
// a decode refused earlier would have made its whole buffer resident for
// nothing. The helper stops at once when the last image using the buffer goes.
void MapPagesAheadOfRows(const QImage& image);

// Whether big buffers are advised for transparent huge pages.
constexpr bool kHugePixelPages = true;

}  // namespace rt
