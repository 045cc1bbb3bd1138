#include "runtime/PixelBuffer.h"
#include "runtime/UsableCores.h"

#include <pthread.h>
#include <sys/mman.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

// A mapping is used by its images and, while it works ahead of the writer, by the
// page helper; the last of them unmaps it.
struct Mapping {
    void* start;
    size_t length;
    std::atomic<int> users{1};
    std::atomic<bool> released{false};  // no image uses it any more
};

void Drop(Mapping* mapping) {
    if (mapping->users.fetch_sub(1) != 1) return;
    ::munmap(mapping->start, mapping->length);
    delete mapping;
}

// QImage's cleanup function: the last image using the mapping is gone.
std::mutex& LiveMutex();
std::vector<Mapping*>& Live();

void Unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    {
        const std::lock_guard<std::mutex> lock(LiveMutex());
        std::erase(Live(), mapping);
    }
    mapping->released = true;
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
    ::madvise(reinterpret_cast<void*>(start), length, kHugePixelPages ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return new Mapping{reinterpret_cast<void*>(start), length};
}

// One thread that has the kernel map and clear fresh buffers from their start
// on, in steps of 2 MB, while their writer follows behind. A page the writer
// reaches first is simply skipped: populating never changes what a page holds.
class PageHelper {
public:
    static PageHelper& Instance() {
        // Never destroyed: the thread waits on it while the program ends.
        static auto* helper = new PageHelper;
        return *helper;
    }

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
        wake_.notify_one();
    }

private:
    void Serve() {
        pthread_setname_np(pthread_self(), "page helper");
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            Mapping* mapping = queue_.front();
            queue_.pop_front();
            lock.unlock();
            auto* at = static_cast<char*>(mapping->start);
            for (size_t done = 0; done < mapping->length && !mapping->released.load(); done += kHugePage) {
                // Fails on kernels before 5.14; the writer then faults the pages in itself.
                if (::madvise(at + done, kHugePage, MADV_POPULATE_WRITE) != 0) break;
            }
            Drop(mapping);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Mapping*> queue_;
    bool started_ = false;
};

// On one core the helper would only take turns with the writer.
bool PagesAhead() { return UsableCores() > 1; }

// The mappings images use now, so that a caller can name one by its image.
std::mutex& LiveMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::vector<Mapping*>& Live() {
    static auto* live = new std::vector<Mapping*>;
    return *live;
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
    const std::lock_guard<std::mutex> lock(LiveMutex());
    for (Mapping* mapping : Live())
        if (mapping->start == image.constBits()) {
            // The caller's image keeps the mapping alive while it is handed over.
            PageHelper::Instance().Populate(mapping);
            return;
        }
}

}  // namespace rt
