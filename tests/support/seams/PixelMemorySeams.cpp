// Pixel memory: mappings that fail, a count of the live buffers, fresh buffers
// marked, huge pages and pages mapped ahead as a test chooses, and what the
// helper's steps cost, and whether the program has rested since it last gave a
// buffer back.
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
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
std::atomic<int> leapAhead{-1};
std::atomic<int64_t> helperStepNs{-1};
std::atomic<int> rested{-1};

std::atomic<int> liveBuffers{0};

// An image over memory of its own, and what releases that memory.
struct Owned {
    QImageCleanupFunction release;
    void* info;
};

void Release(void* owned) {
    const Owned o = *static_cast<Owned*>(owned);
    delete static_cast<Owned*>(owned);
    --liveBuffers;
    o.release(o.info);
}

}  // namespace

void SetPixelMappingFailsForTests(bool fails) { mappingFails = fails; }
int LivePixelMappingsForTests() { return liveBuffers; }
void SetFreshPixelsMarkedForTests(bool marked) { freshPixelsMarked = marked; }
void SetHugePixelPagesForTests(std::optional<bool> on) { hugePages = on ? int(*on) : -1; }
void SetPagesAheadForTests(std::optional<bool> on) { pagesAhead = on ? int(*on) : -1; }
int64_t PagesPopulatedAheadForTests() { return populatedBytes; }
void SetPagesAheadLeapForTests(std::optional<bool> on) { leapAhead = on ? int(*on) : -1; }
void SetPageHelperStepCostForTests(std::optional<int64_t> ns) { helperStepNs = ns ? *ns : -1; }
void SetRestedForTests(std::optional<bool> on) { rested = on ? int(*on) : -1; }

}  // namespace rt

TESSALY_WRAP(void*, mmap, (void* address, size_t length, int protection, int flags, int fd, off_t offset)) {
    if ((flags & MAP_ANONYMOUS) && rt::mappingFails) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return TESSALY_REAL(mmap)(address, length, protection, flags, fd, offset);
}

// QImage(uchar* data, int width, int height, qsizetype bytesPerLine, QImage::Format,
// QImageCleanupFunction, void* info): the run time's mapped buffers are the
// images it makes over memory of its own; they live until Qt releases them.
TESSALY_WRAP(void, _ZN6QImageC1EPhiixNS_6FormatEPFvPvES2_,
             (QImage * image, uchar* data, int width, int height, qsizetype bytesPerLine, QImage::Format format,
              QImageCleanupFunction release, void* info)) {
    if (!release) {
        TESSALY_REAL(_ZN6QImageC1EPhiixNS_6FormatEPFvPvES2_)(image, data, width, height, bytesPerLine, format, release, info);
        return;
    }
    auto* owned = new rt::Owned{release, info};
    TESSALY_REAL(_ZN6QImageC1EPhiixNS_6FormatEPFvPvES2_)(image, data, width, height, bytesPerLine, format, rt::Release, owned);
    if (image->isNull()) {
        delete owned;  // refused: the caller still owns the memory
        return;
    }
    ++rt::liveBuffers;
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

// rt::PagesAheadOfWriter::PagesAheadOfWriter(const QImage&): as above; turned
// off, it follows a null image, which has no buffer to map.
TESSALY_WRAP(void, _ZN2rt18PagesAheadOfWriterC1ERK6QImage, (rt::PagesAheadOfWriter * ahead, const QImage& image)) {
    const int on = rt::pagesAhead;
    const rt::seams::SpareCore spare(on > 0);
    TESSALY_REAL(_ZN2rt18PagesAheadOfWriterC1ERK6QImage)(ahead, on == 0 ? QImage() : image);
}

// rt::PagesAheadOfWriter::RowsWritten(int): not heard, the helper never knows
// where the writer is, and never leaps ahead of it.
TESSALY_WRAP(void, _ZN2rt18PagesAheadOfWriter11RowsWrittenEi, (rt::PagesAheadOfWriter * ahead, int row)) {
    if (rt::leapAhead != 0) TESSALY_REAL(_ZN2rt18PagesAheadOfWriter11RowsWrittenEi)(ahead, row);
}

// rt::ThreadCpuNs(): the page helper reads it before and after each step, so a
// clock that moves on by the cost at every reading makes each step cost that.
TESSALY_WRAP(int64_t, _ZN2rt11ThreadCpuNsEv, ()) {
    const int64_t step = rt::helperStepNs;
    if (step < 0) return TESSALY_REAL(_ZN2rt11ThreadCpuNsEv)();
    thread_local int64_t readings = 0;
    return readings++ * step;
}

// rt::RestedSinceBufferGivenBack()
TESSALY_WRAP(bool, _ZN2rt26RestedSinceBufferGivenBackEv, ()) {
    const int on = rt::rested;
    return on < 0 ? TESSALY_REAL(_ZN2rt26RestedSinceBufferGivenBackEv)() : on > 0;
}
