#pragma once
// Pixel buffers for big pictures. A fresh 24-megapixel picture needs 96 MB that
// the kernel must clear and map; in 4 KB pages that is 24,000 page faults, about
// as long as a third of the JPEG decode. Large buffers are therefore their own
// 2 MB-aligned anonymous mappings advised for transparent huge pages (48 faults),
// and come uninitialised: whoever allocates one writes every pixel once.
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

}  // namespace rt
