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

// Called just before the caller writes image's rows in order from the top
// without saying how far it has come (a shrink, an AND): the first step of a
// large new buffer (2 MB, or 512 KB where it takes small pages) is mapped at
// once, and a helper thread maps the rest from there on, on a core of its own.
// The helper stops at once when the last image using the buffer goes.
void MapPagesAheadOfRows(const QImage& image);

// While one lives, the helper thread maps the pages of image's large new buffer
// (after its first step, mapped when it is made) ahead of a writer that fills
// it row after row from the top (a decode) and says how far it has come: in
// huge pages, where the kernel is slower to give them than the writer is to
// fill them, the helper leaps ahead of the writer once caught up, and the two
// fault pages side by side; in small pages a helper the writer has passed goes
// on from where the writer is. When it goes (the rows are written, or the
// decode was refused or cancelled), the helper has stopped: it touches the
// buffer no more.
class PagesAheadOfWriter {
public:
    explicit PagesAheadOfWriter(const QImage& image);
    ~PagesAheadOfWriter();
    PagesAheadOfWriter(const PagesAheadOfWriter&) = delete;
    PagesAheadOfWriter& operator=(const PagesAheadOfWriter&) = delete;

    // The rows above row are written.
    void RowsWritten(int row);

private:
    void* mapping_ = nullptr;
    qsizetype bytesPerLine_;
};

// Whether big buffers are advised for transparent huge pages. A buffer made
// after a rest (RestedMemory.h) takes small pages throughout; the helper that
// maps a buffer's pages ahead advises the rest of it for small pages once a huge
// page comes slower than the small ones would (its memory had gone back to a
// virtual machine's host, or had to be compacted).
constexpr bool kHugePixelPages = true;

}  // namespace rt
