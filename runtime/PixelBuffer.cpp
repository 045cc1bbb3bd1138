#include "runtime/PixelBuffer.h"
#include "runtime/RestedMemory.h"
#include "runtime/ThreadCpuTime.h"
#include "runtime/UsableCores.h"

#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace rt {
namespace {

constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kSmallPage = 4096;

// A writer's position with this bit set: no image uses the buffer any more, or
// its writer stopped.
constexpr uint64_t kStop = uint64_t(1) << 63;
// The position of a writer that does not say where it is.
constexpr uint64_t kUnbounded = kStop - 1;
// A helper that a writer has caught up with goes on this far ahead of it, so
// that the two fault different pages at once instead of the same ones in turn.
constexpr uint64_t kLeapBytes = 2 * kHugePage;
// A fresh huge page costs the helper 0.05-0.25 ms, the 512 small pages it
// replaces about 1 ms. One that costs more had its memory handed back to a
// virtual machine's host (which happens to memory freed more than a moment
// ago): supplied anew it costs 3-6 ms, four times its small pages.
constexpr int64_t kSlowHugePageNs = 1'000'000;
// What a writer maps itself of a buffer in small pages before its first row: as
// much as the decoder fills while the helper wakes. The helper maps small pages
// three times faster than a decoder fills them, so it soon leads.
constexpr size_t kSmallFirstStep = 512 * 1024;

// A mapping is used by its images and, while it works ahead of the writer, by the
// page helper; the last of them unmaps it.
struct Mapping {
    void* start;
    size_t length;
    std::atomic<int> users{1};
    std::atomic<uint64_t> writer{kUnbounded};  // bytes written from the start, and kStop
    std::atomic<bool> inStep{false};           // the helper is mapping a step of it now
    bool hugePages = false;                    // advised for huge pages from the helper's step on
    size_t firstStep = kHugePage;              // what the writer maps itself, before its first row
};

void Drop(Mapping* mapping) {
    if (mapping->users.fetch_sub(1) != 1) return;
    ::munmap(mapping->start, mapping->length);
    NoteBufferGivenBack();
    delete mapping;
}

// One thread that has the kernel map and clear fresh buffers from their start
// on, in steps of 2 MB, while their writers follow behind; one step of each
// buffer in turn. A page the writer reaches first is simply left alone:
// populating never changes what a page holds.
class PageHelper {
public:
    static PageHelper& Instance() {
        // Never destroyed: the thread waits on it while the program ends.
        static auto* helper = new PageHelper;
        return *helper;
    }

    // The helper maps mapping's pages after its first step, which the writer's
    // thread has mapped.
    void Populate(Mapping* mapping) {
        mapping->users.fetch_add(1);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(mapping);
            if (!started_) {
                started_ = true;
                std::thread([this] { Serve(); }).detach();
            }
        }
        events_.fetch_add(1);
        events_.notify_one();
    }

    // Maps [offset, end); false where the kernel cannot. A huge page that comes
    // slowly has the rest of the buffer take small ones.
    static bool MapRange(Mapping* mapping, size_t offset, size_t end) {
        char* base = static_cast<char*>(mapping->start);
        const int64_t before = ThreadCpuNs();
        if (::madvise(base + offset, end - offset, MADV_POPULATE_WRITE) != 0) return false;
        if (mapping->hugePages && ThreadCpuNs() - before > kSlowHugePageNs) {
            mapping->hugePages = false;
            if (end < mapping->length) ::madvise(base + end, mapping->length - end, MADV_NOHUGEPAGE);
        }
        return true;
    }

private:
    struct Job {
        Mapping* mapping;
        size_t done = 0;
    };

    // The next step of job, up to the next 2 MB boundary; false once it is
    // finished or stopped.
    static bool MapStep(Job& job) {
        Mapping* mapping = job.mapping;
        const uint64_t writer = mapping->writer.load();
        if (writer & kStop) return false;
        // Where the kernel gives huge pages slower than the writer writes, the
        // writer catches up; the helper then leaps ahead of it rather than have
        // the two clear the same huge page. A writer still in the first step,
        // which it mapped itself, has caught up with nothing: leaping then would
        // leave it the next steps to fault. Small pages are never cleared twice:
        // a helper that woke late goes on just ahead of the writer.
        if (writer != kUnbounded && mapping->hugePages && writer >= mapping->firstStep &&
            job.done < writer + kLeapBytes)
            job.done = size_t((writer + kLeapBytes + kHugePage - 1) / kHugePage * kHugePage);
        else if (writer != kUnbounded && !mapping->hugePages && job.done < writer)
            job.done = size_t((writer + kSmallPage - 1) / kSmallPage * kSmallPage);
        if (job.done >= mapping->length) return false;
        // Whoever stops the writer waits for a step begun before the stop was seen.
        mapping->inStep = true;
        const bool stopped = mapping->writer.load() & kStop;
        // Fails on kernels before 5.14; the writer then faults the pages in itself.
        const size_t end = std::min(job.done / kHugePage * kHugePage + kHugePage, mapping->length);
        const bool mapped = !stopped && MapRange(mapping, job.done, end);
        mapping->inStep = false;
        mapping->inStep.notify_all();
        job.done = end;
        return mapped;
    }

    void Serve() {
        pthread_setname_np(pthread_self(), "page helper");
        std::vector<Job> jobs;
        for (;;) {
            const unsigned seen = events_.load();
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                for (Mapping* mapping : queue_) jobs.push_back({mapping, mapping->firstStep});
                queue_.clear();
            }
            for (auto job = jobs.begin(); job != jobs.end();) {
                if (MapStep(*job)) {
                    ++job;
                    continue;
                }
                Drop(job->mapping);
                job = jobs.erase(job);
            }
            if (jobs.empty()) events_.wait(seen);  // until a buffer comes
        }
    }

    std::mutex mutex_;
    std::vector<Mapping*> queue_;
    std::atomic<unsigned> events_{0};
    bool started_ = false;
};

void Stop(Mapping* mapping) { mapping->writer.fetch_or(kStop); }

// The mappings images use now, so that a caller can name one by its image.
std::mutex& LiveMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<Mapping*>& Live() {
    static auto* live = new std::vector<Mapping*>;
    return *live;
}

// QImage's cleanup function: the last image using the mapping is gone.
void Unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    {
        const std::lock_guard<std::mutex> lock(LiveMutex());
        std::erase(Live(), mapping);
    }
    Stop(mapping);
    Drop(mapping);
}

// A 2 MB-aligned mapping of whole huge pages: only then can the kernel back all
// of it, the last part included, with huge pages.
Mapping* MapAligned(size_t bytes) {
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
    const bool huge = kHugePixelPages && !RestedSinceBufferGivenBack();
    ::madvise(reinterpret_cast<void*>(start), length, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    auto* mapping = new Mapping{reinterpret_cast<void*>(start), length};
    mapping->hugePages = huge;
    if (!huge) mapping->firstStep = kSmallFirstStep;
    return mapping;
}

// The writer's first step, mapped on its own thread before it writes: it would
// fault those pages at once anyway, and in huge pages what the first 2 MB cost
// decides the kind of pages for the rest before the writer faults any more of
// them. Then the helper takes the rest; where the kernel cannot populate,
// neither does the helper.
void MapFirstStepAndTheRestAhead(Mapping* mapping) {
    if (PageHelper::MapRange(mapping, 0, mapping->firstStep)) PageHelper::Instance().Populate(mapping);
}

// On one core the helper would only take turns with the writer.
bool PagesAhead() { return UsableCores() > 1; }

// The mapping under image's pixels, held for the caller (who drops it), or null.
Mapping* TakeMappingOf(const QImage& image) {
    const std::lock_guard<std::mutex> lock(LiveMutex());
    for (Mapping* mapping : Live())
        if (mapping->start == image.constBits()) {
            mapping->users.fetch_add(1);
            return mapping;
        }
    return nullptr;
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
    QImage image(static_cast<uchar*>(mapping->start), width, height, bytesPerLine, format, Unmap, mapping);
    if (image.isNull()) {  // QImage refused the size; nothing refers to the mapping
        Unmap(mapping);
        return image;
    }
    const std::lock_guard<std::mutex> lock(LiveMutex());
    Live().push_back(mapping);
    return image;
}

void MapPagesAheadOfRows(const QImage& image) {
    if (!PagesAhead()) return;
    if (Mapping* mapping = TakeMappingOf(image)) {
        MapFirstStepAndTheRestAhead(mapping);
        Drop(mapping);
    }
}

PagesAheadOfWriter::PagesAheadOfWriter(const QImage& image) : bytesPerLine_(image.bytesPerLine()) {
    if (!PagesAhead()) return;
    Mapping* mapping = TakeMappingOf(image);
    if (!mapping) return;
    mapping_ = mapping;
    mapping->writer = 0;
    MapFirstStepAndTheRestAhead(mapping);
}

PagesAheadOfWriter::~PagesAheadOfWriter() {
    auto* mapping = static_cast<Mapping*>(mapping_);
    if (!mapping) return;
    Stop(mapping);
    while (mapping->inStep.load()) mapping->inStep.wait(true);
    Drop(mapping);
}

void PagesAheadOfWriter::RowsWritten(int rows) {
    auto* mapping = static_cast<Mapping*>(mapping_);
    if (!mapping) return;
    const uint64_t bytes = uint64_t(rows) * uint64_t(bytesPerLine_);
    // Never clears a stop.
    uint64_t now = mapping->writer.load();
    while (!(now & kStop) && now < bytes && !mapping->writer.compare_exchange_weak(now, bytes)) {
    }
}

}  // namespace rt
