#include "runtime/PixelBuffer.h"
#include "runtime/TestSeams.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <limits>

namespace rt {
namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;

std::atomic<bool> mappingFails{false};
std::atomic<int> liveMappings{0};

struct Mapping {
    void* start;
    size_t length;
};

void Unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->start, mapping->length);
    delete mapping;
    liveMappings.fetch_sub(1, std::memory_order_relaxed);
}

// A 2 MB-aligned mapping of whole huge pages: only then can the kernel back all
// of it, the last part included, with huge pages.
Mapping* MapAligned(size_t bytes) {
    if (mappingFails.load(std::memory_order_relaxed)) return nullptr;
    const size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const size_t reserved = length + kHugePage;
    void* raw = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto base = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (base + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (start > base) ::munmap(raw, start - base);
    if (const uintptr_t end = base + reserved; end > start + length)
        ::munmap(reinterpret_cast<void*>(start + length), end - (start + length));
    // Advice only: where huge pages are off, the mapping still works in small pages.
    ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
    return new Mapping{reinterpret_cast<void*>(start), length};
}

}  // namespace

QImage NewPixelBuffer(int width, int height, QImage::Format format) {
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (width <= 0 || height <= 0 || depth <= 0 || depth > 32) return QImage(width, height, format);
    const qsizetype bytesPerLine = (qsizetype(width) * depth + 31) / 32 * 4;
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / height) return QImage();
    const qsizetype bytes = bytesPerLine * height;
    if (bytes < kMappedPixelBufferBytes) return QImage(width, height, format);
    Mapping* mapping = MapAligned(size_t(bytes));
    if (!mapping) return QImage(width, height, format);
    liveMappings.fetch_add(1, std::memory_order_relaxed);
    QImage image(static_cast<uchar*>(mapping->start), width, height, bytesPerLine, format, Unmap, mapping);
    if (image.isNull()) Unmap(mapping);  // QImage refused the size; nothing refers to the mapping
    return image;
}

void SetPixelMappingFailsForTests(bool fails) { mappingFails = fails; }
int LivePixelMappingsForTests() { return liveMappings.load(std::memory_order_relaxed); }

}  // namespace rt
