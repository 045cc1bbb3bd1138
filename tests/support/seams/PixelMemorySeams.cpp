// Mappings that fail, a count of the live ones, and fresh pixel buffers marked.
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

#include "runtime/PixelBuffer.h"
#include "support/TestSeams.h"
#include "support/seams/Cores.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {

std::atomic<bool> mappingFails{false};
std::atomic<bool> freshPixelsMarked{false};
std::atomic<int> hugePages{-1};  // -1: as the program chooses
std::atomic<int> pagesAhead{-1};
std::atomic<int64_t> populatedBytes{0};

// What is left of each anonymous mapping the run time made: byte ranges by
// their start, each with the number of the mapping it belongs to. A mapping is
// alive while any of its bytes are mapped.
struct Ranges {
    std::mutex mutex;
    struct Range {
        uintptr_t end;
        int mapping;
    };
    std::map<uintptr_t, Range> ranges;
    std::map<int, int> piecesOf;  // mapping -> ranges left
    int next = 0;

    void Add(uintptr_t start, size_t length) {
        const std::lock_guard<std::mutex> lock(mutex);
        ranges[start] = {start + length, ++next};
        piecesOf[next] = 1;
    }

    // Drops [start, end) from every range it overlaps.
    void Remove(uintptr_t start, uintptr_t end) {
        const std::lock_guard<std::mutex> lock(mutex);
        auto at = ranges.upper_bound(start);
        if (at != ranges.begin()) --at;
        while (at != ranges.end() && at->first < end) {
            const uintptr_t first = at->first;
            const Range range = at->second;
            if (range.end <= start) {
                ++at;
                continue;
            }
            at = ranges.erase(at);
            --piecesOf[range.mapping];
            if (first < start) {
                ranges[first] = {start, range.mapping};
                ++piecesOf[range.mapping];
            }
            if (range.end > end) {
                ranges[end] = {range.end, range.mapping};
                ++piecesOf[range.mapping];
                break;
            }
        }
        for (auto it = piecesOf.begin(); it != piecesOf.end();) it = it->second == 0 ? piecesOf.erase(it) : std::next(it);
    }

    int Alive() {
        const std::lock_guard<std::mutex> lock(mutex);
        return int(piecesOf.size());
    }
};

Ranges& Mapped() {
    static auto* ranges = new Ranges;  // outlives every image released at exit
    return *ranges;
}

}  // namespace

void SetPixelMappingFailsForTests(bool fails) { mappingFails = fails; }
int LivePixelMappingsForTests() { return Mapped().Alive(); }
void SetFreshPixelsMarkedForTests(bool marked) { freshPixelsMarked = marked; }
void SetHugePixelPagesForTests(std::optional<bool> on) { hugePages = on ? int(*on) : -1; }
void SetPagesAheadForTests(std::optional<bool> on) { pagesAhead = on ? int(*on) : -1; }
int64_t PagesPopulatedAheadForTests() { return populatedBytes; }

}  // namespace rt

TESSALY_WRAP(void*, mmap, (void* address, size_t length, int protection, int flags, int fd, off_t offset)) {
    const bool anonymous = (flags & MAP_ANONYMOUS) != 0;
    if (anonymous && rt::mappingFails) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    void* mapped = TESSALY_REAL(mmap)(address, length, protection, flags, fd, offset);
    if (anonymous && mapped != MAP_FAILED) rt::Mapped().Add(reinterpret_cast<uintptr_t>(mapped), length);
    return mapped;
}

TESSALY_WRAP(int, munmap, (void* address, size_t length)) {
    const int result = TESSALY_REAL(munmap)(address, length);
    if (result == 0) rt::Mapped().Remove(reinterpret_cast<uintptr_t>(address), reinterpret_cast<uintptr_t>(address) + length);
    return result;
}

// rt::NewPixelBuffer(int, int, QImage::Format)
TESSALY_WRAP(QImage, _ZN2rt14NewPixelBufferEiiN6QImage6FormatE, (int width, int height, QImage::Format format)) {
    QImage image = TESSALY_REAL(_ZN2rt14NewPixelBufferEiiN6QImage6FormatE)(width, height, format);
    if (rt::freshPixelsMarked && !image.isNull()) image.fill(rt::kUnwrittenPixelForTests);
    return image;
}

TESSALY_WRAP(int, madvise, (void* address, size_t length, int advice)) {
    const int huge = rt::hugePages;
    if (huge >= 0 && (advice == MADV_HUGEPAGE || advice == MADV_NOHUGEPAGE)) advice = huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE;
    const int result = TESSALY_REAL(madvise)(address, length, advice);
    if (advice == MADV_POPULATE_WRITE && result == 0) rt::populatedBytes += int64_t(length);
    return result;
}

// rt::MapPagesAheadOfRows(const QImage&): the helper works on a machine with a
// core to spare, so forcing it on pretends one.
TESSALY_WRAP(void, _ZN2rt19MapPagesAheadOfRowsERK6QImage, (const QImage& image)) {
    const int ahead = rt::pagesAhead;
    if (ahead == 0) return;
    const rt::seams::SpareCore spare(ahead > 0);
    TESSALY_REAL(_ZN2rt19MapPagesAheadOfRowsERK6QImage)(image);
}
