// Saving's faults: the memory a load may take, a writer that fails part-way,
// a file system without unnamed temporary files, and a look just before the
// new file replaces the old one.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <vector>

#include <QImage>

#include "runtime/BitmapWriter.h"
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {
std::atomic<int64_t> availableMemory{-1};
std::atomic<int> writeFault{-1};
std::atomic<bool> namedTemporaries{false};
std::function<void()> beforeReplace;
}  // namespace

void SetAvailableMemoryForTests(int64_t bytes) { availableMemory = bytes; }
void SetBitmapWriteFaultForTests(int failAfterBytes) { writeFault = failAfterBytes; }
void SetNamedTemporaryFilesForTests(bool forced) { namedTemporaries = forced; }
void SetBeforeReplaceHookForTests(std::function<void()> hook) { beforeReplace = std::move(hook); }

}  // namespace rt

// rt::MemoryForAPicture()
TESSALY_WRAP(int64_t, _ZN2rt17MemoryForAPictureEv, ()) {
    const int64_t bytes = rt::availableMemory;
    return bytes >= 0 ? bytes : TESSALY_REAL(_ZN2rt17MemoryForAPictureEv)();
}

// rt::WriteBitmap24(int fd, const QImage&): the whole bitmap is written aside,
// and only its first bytes reach fd before the writer fails, with no reason
// from the system.
TESSALY_WRAP(rt::Result<void>, _ZN2rt13WriteBitmap24EiRK6QImage, (int fd, const QImage& image)) {
    const int failAfter = rt::writeFault;
    if (failAfter < 0) return TESSALY_REAL(_ZN2rt13WriteBitmap24EiRK6QImage)(fd, image);
    const int aside = ::memfd_create("bitmap", MFD_CLOEXEC);
    if (aside < 0 || !TESSALY_REAL(_ZN2rt13WriteBitmap24EiRK6QImage)(aside, image).Ok()) std::abort();
    const off_t size = ::lseek(aside, 0, SEEK_END);
    std::vector<char> bytes(size_t(std::min<off_t>(size, failAfter)));
    if (::pread(aside, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()) ||
        ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        std::abort();
    ::close(aside);
    if (size <= failAfter) return {};
    return rt::Failure{"画像を書き出せませんでした。"};
}

// Without O_TMPFILE, as on file systems that do not have it.
TESSALY_WRAP(int, openat, (int folder, const char* path, int flags, ...)) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if (rt::namedTemporaries && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return TESSALY_REAL(openat)(folder, path, flags, mode);
}

TESSALY_WRAP(int, renameat, (int fromFolder, const char* from, int toFolder, const char* to)) {
    if (rt::beforeReplace) rt::beforeReplace();
    return TESSALY_REAL(renameat)(fromFolder, from, toFolder, to);
}
