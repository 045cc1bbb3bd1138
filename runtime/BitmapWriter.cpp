/*
 * Turns an image into a bitmap file: a 54-byte header, then the rows, converted to three bytes a
 * pixel in a buffer of about 1 MB. Both public functions wrap their target in a sink and share one
 * routine, which converts a piece, writes it and asks for it to be stored before starting the
 * next. The sinks remember how far that has got, so a request covers new bytes only. A failure
 * ends the work and leaves a partial file behind.
 */
#include "runtime/BitmapWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include <QFileDevice>

#include <algorithm>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <cstring>
#include <vector>

#include "runtime/Reasons.h"

namespace rt {
namespace {

constexpr size_t kHeaderBytes = 14 + 40;
constexpr size_t kPieceBytes = 1 << 20;

// The shifts put the low byte first, whatever the machine's own byte order.
void Put16(uint8_t* at, uint32_t v) { at[0] = uint8_t(v), at[1] = uint8_t(v >> 8); }
void Put32(uint8_t* at, uint32_t v) { Put16(at, v & 0xFFFF), Put16(at + 2, v >> 16); }

// One row of 0xAARRGGBB pixels as blue, green, red bytes; four pixels make three words.
void ToBgrPlain(const uint32_t* source, int width, uint8_t* target) {
    int x = 0;
    for (; x + 4 <= width; x += 4, target += 12) {
        const uint32_t p0 = source[x], p1 = source[x + 1], p2 = source[x + 2], p3 = source[x + 3];
        // The copy below relies on a little-endian machine. With p0 = 0xFF112233 and p1 =
        // 0xFF445566 the first word is 0x66112233, stored as 33 22 11 66: all of p0, then the blue
        // of p1.
        const uint32_t words[3] = {(p0 & 0xFFFFFF) | p1 << 24, ((p1 >> 8) & 0xFFFF) | p2 << 16,
                                   ((p2 >> 16) & 0xFF) | p3 << 8};
        std::memcpy(target, words, 12);
    }
    for (; x < width; ++x, target += 3) {
        const uint32_t p = source[x];
        target[0] = uint8_t(p), target[1] = uint8_t(p >> 8), target[2] = uint8_t(p >> 16);
    }
}

#if defined(__x86_64__) || defined(__i386__)
// The same with one byte shuffle per four pixels, five times faster. Each store
// writes four bytes too many, which the next store covers; the last pixels of
// the row go the plain way so nothing is written past it.
__attribute__((target("ssse3"))) void ToBgrShuffled(const uint32_t* source, int width, uint8_t* target) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    // Four pixels are converted only while eight remain, so the four surplus bytes fall on pixels
    // still to come. With a width of 10 one round runs and six pixels go the plain way.
    for (; x + 8 <= width; x += 4, target += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)), order));
    ToBgrPlain(source + x, width - x, target);
}

void ToBgr(const uint32_t* source, int width, uint8_t* target) {
    static const bool shuffle = __builtin_cpu_supports("ssse3");
    if (shuffle) ToBgrShuffled(source, width, target); else ToBgrPlain(source, width, target);
}
#else
void ToBgr(const uint32_t* source, int width, uint8_t* target) { ToBgrPlain(source, width, target); }
#endif

// Where the bytes go: a Qt device, or a file descriptor.
class Sink {
public:
    virtual ~Sink() = default;
    // Writes all of data; false on failure.
    virtual bool Write(const void* data, size_t bytes) = 0;
    // The bytes written so far.
    virtual int64_t Written() const = 0;
    // Hands what has been written so far to the disk, so that the final flush waits less.
    virtual bool HandOver() = 0;
};

class DeviceSink final : public Sink {
public:
    explicit DeviceSink(QIODevice& device) : device_(device), start_(device.pos()) {}
    bool Write(const void* data, size_t bytes) override {
        return device_.write(static_cast<const char*>(data), qint64(bytes)) == qint64(bytes);
    }
    int64_t Written() const override { return device_.pos() - start_; }
    bool HandOver() override {
        auto* file = qobject_cast<QFileDevice*>(&device_);
        if (!file) return true;
        // Qt's own buffer must be emptied first, since the kernel can only store bytes it has
        // received. Its range counts from the start of the file, hence start_ below.
        if (!file->flush()) return false;
#if defined(__linux__)
        if (file->handle() >= 0) ::sync_file_range(file->handle(), start_ + handedOver_, Written() - handedOver_, SYNC_FILE_RANGE_WRITE);
#endif
        handedOver_ = Written();
        return true;
    }

private:
    QIODevice& device_;
    const qint64 start_;
    int64_t handedOver_ = 0;
};

class FileSink final : public Sink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    bool Write(const void* data, size_t bytes) override {
        const auto* at = static_cast<const char*>(data);
        // A write may take only part of the data, so the loop goes on from where it stopped. A
        // result of zero sets no errno, so EIO is filled in for the caller, which turns errno into
        // a reason.
        while (bytes > 0) {
            const ssize_t n = ::write(fd_, at, bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return false;
            }
            at += n, bytes -= size_t(n), written_ += n;
        }
        return true;
    }
    int64_t Written() const override { return written_; }
    bool HandOver() override {
#if defined(__linux__)
        ::sync_file_range(fd_, handedOver_, written_ - handedOver_, SYNC_FILE_RANGE_WRITE);
#endif
        handedOver_ = written_;
        return true;
    }

private:
    const int fd_;
    int64_t written_ = 0;
    int64_t handedOver_ = 0;
};

bool WriteBitmap(Sink& sink, const QImage& image) {
    const int width = image.width(), height = image.height();
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3 gives
    // 16.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    const size_t pixelBytes = stride * size_t(height);
    uint8_t header[kHeaderBytes] = {'B', 'M'};
    Put32(header + 2, uint32_t(kHeaderBytes + pixelBytes));
    Put32(header + 10, kHeaderBytes);
    Put32(header + 14, 40);
    Put32(header + 18, uint32_t(width));
    Put32(header + 22, uint32_t(height));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, uint32_t(pixelBytes));
    Put32(header + 38, uint32_t(image.dotsPerMeterX() ? image.dotsPerMeterX() : 2834));
    Put32(header + 42, uint32_t(image.dotsPerMeterY() ? image.dotsPerMeterY() : 2834));

    if (!sink.Write(header, kHeaderBytes)) return false;
    // A stride of 3000 gives 349 rows a piece; a row longer than a piece still goes out whole.
    const int rowsPerPiece = int(std::max<size_t>(1, kPieceBytes / stride));
    // Zeroed once: conversion writes only width * 3 bytes of a row, so the padding stays zero when
    // the buffer is reused.
    std::vector<uint8_t> piece(stride * size_t(rowsPerPiece), 0);
    // Bottom-up: the last row comes first.
    for (int y = height - 1; y >= 0;) {
        int rows = 0;
        for (; rows < rowsPerPiece && y >= 0; ++rows, --y)
            ToBgr(reinterpret_cast<const uint32_t*>(image.constScanLine(y)), width, piece.data() + rows * stride);
        if (!sink.Write(piece.data(), stride * size_t(rows)) || !sink.HandOver()) return false;
    }
    return true;
}

}  // namespace

bool WriteBitmap24(QIODevice& file, const QImage& image) {
    DeviceSink sink(file);
    return WriteBitmap(sink, image);
}

Result<void> WriteBitmap24(int fd, const QImage& image) {
    FileSink sink(fd);
    // Only Write can fail on this sink, and it leaves errno set.
    if (!WriteBitmap(sink, image)) return Failure{ReasonForError(errno, FileAccess::Write)};
    return {};
}

}  // namespace rt
