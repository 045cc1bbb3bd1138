#include "runtime/PictureFiles.h"

#include <fcntl.h>
#include <climits>
#include <csignal>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>

#include "runtime/BitmapWriter.h"
#include "runtime/JpegDecoder.h"
#include "runtime/FileNames.h"
#include "runtime/PictureMemory.h"
#include "runtime/Reasons.h"
#include "runtime/StoppableDevice.h"
#include "runtime/TestSeams.h"

namespace rt {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

[[noreturn]] void Fail(const QString& reason) { throw RuntimeError(reason.toStdString()); }

// 120000000 as "1 億 2000 万": how a Japanese reader counts large numbers.
QString InJapaneseUnits(int64_t n) {
    QStringList parts;
    if (n >= 100'000'000) parts << QString::number(n / 100'000'000) + QStringLiteral(" 億");
    if (n % 100'000'000 >= 10'000) parts << QString::number(n % 100'000'000 / 10'000) + QStringLiteral(" 万");
    if (n % 10'000 != 0 || parts.isEmpty()) parts << QString::number(n % 10'000);
    return parts.join(' ');
}

QString TooLarge(QSize size) {
    return QStringLiteral("画像が大きすぎます（%1 × %2 ピクセル。読み込めるのは %3ピクセルまでです）。")
        .arg(size.width())
        .arg(size.height())
        .arg(InJapaneseUnits(kMaxPicturePixels));
}

void CheckSize(QSize size) {
    if (size.isValid() && int64_t(size.width()) * size.height() > kMaxPicturePixels) Fail(TooLarge(size));
}

// Clear pixels keep their alpha so that painting can show the box's background.
QImage ToPaintableFormat(const QImage& image) {
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

// Memory in the form "約 1.4 GB".
QString InGigabytes(int64_t bytes) {
    if (bytes < 1024 * 1024 * 1024) return QStringLiteral("約 %1 MB").arg((bytes + 1024 * 1024 - 1) / (1024 * 1024));
    return QStringLiteral("約 %1 GB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 1);
}

QString NotEnoughMemory(int64_t needed, int64_t available) {
    return QStringLiteral("メモリが足りないため読み込めません（この画像には%1 必要ですが、いま使えるのは%2 です）。")
        .arg(InGigabytes(needed), InGigabytes(std::max<int64_t>(available, 0)));
}

const QString kNotSupported = QStringLiteral("この形式の画像には対応していません。");
const QString kDamaged = QStringLiteral("画像のデータが壊れていて読み込めません。");
// Never shown: whoever stopped a load drops what it gives.
const QString kStopped = QStringLiteral("読み込みを取りやめました。");

// Many programs write 32-bit bitmaps with a fourth byte that is always zero (V4
// and V5 headers declare it alpha): such pictures are opaque, as other viewers
// show them, not wholly transparent.
QImage OpaqueWhenAlphaIsUnused(QImage image) {
    if (!image.hasAlphaChannel()) return image;
    if (image.format() != QImage::Format_ARGB32) image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) return image;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] |= 0xFF000000u;
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// Bitmaps of a depth or compression Qt's reader does not know (2 bits per
// pixel, embedded JPEG or PNG) are refused as such, not as damaged files.
void CheckBitmapKind(const QByteArray& head) {
    const auto byte = [&](int i) { return i < head.size() ? int(uchar(head[i])) : 0; };
    const auto le16 = [&](int i) { return byte(i) | byte(i + 1) << 8; };
    const int headerSize = le16(14) | le16(16) << 16;
    if (head.size() < 30 || headerSize < 12) return;  // the reader calls it damaged
    const int depth = headerSize == 12 ? le16(24) : le16(28);
    const int compression = headerSize == 12 || head.size() < 34 ? 0 : le16(30) | le16(32) << 16;
    const bool knownDepth = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    if (!knownDepth || compression == 4 || compression == 5) Fail(kNotSupported);
}

QString OpenFailure(int error) { return FromUtf8(ReasonForError(error, FileAccess::Read)); }

// Opens a regular file for reading. O_NONBLOCK keeps a pipe or a device from
// blocking the open, and the type is checked on what was opened, so a file
// swapped for a pipe after it was listed is refused as well.
int OpenRegularFile(const std::string& path) {
    // The path's bytes as they are, past PATH_MAX too.
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Fail(OpenFailure(errno));
    struct stat st {};
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = OpenFailure(errno);
    else if (S_ISDIR(st.st_mode))
        refusal = FromUtf8(ReasonForError(EISDIR, FileAccess::Read));
    else if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("通常のファイルではありません。パイプやデバイスは読み込めません。");
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        refusal = OpenFailure(errno);
    if (!refusal.isEmpty()) {
        ::close(fd);
        Fail(refusal);
    }
    return fd;
}

// The size a bitmap or GIF header claims. The GIF reader reports the first
// frame's size, yet allocates the whole logical screen; the bitmap reader
// refuses gigantic headers without saying why.
QSize ClaimedSize(const QByteArray& head, const QByteArray& format) {
    const auto byte = [&](int i) { return i < head.size() ? int(uchar(head[i])) : 0; };
    const auto le16 = [&](int i) { return byte(i) | byte(i + 1) << 8; };
    const auto le32 = [&](int i) { return int32_t(uint32_t(le16(i)) | uint32_t(le16(i + 2)) << 16); };
    if (format == "gif" && head.size() >= 10) return QSize(le16(6), le16(8));
    if (format == "bmp" && head.size() >= 26) {
        if (le32(14) == 12) return QSize(le16(18), le16(20));  // OS/2 header
        // A negative height means top-down rows; the magnitude is the size.
        return QSize(le32(18), int(std::min<int64_t>(std::abs(int64_t(le32(22))), INT32_MAX)));
    }
    return QSize();
}

// ---- saving ----

// What a failed step of a save leaves in errno, as the reason.
[[noreturn]] void FailSaving(int error) {
    if (error == 0) Fail(QStringLiteral("画像を書き出せませんでした。"));
    Fail(FromUtf8(ReasonForError(error, FileAccess::Write)));
}

// SIGTERM, SIGINT and SIGHUP (the desktop at logout, Ctrl+C, a closed
// terminal) are held back while a save writes and replaces the file: one that
// arrives meanwhile is noted, and raised again once the old file is replaced
// or the temporary one removed. Blocking them would not do, since any other
// thread of the process may be the one the signal is delivered to.
class SignalsHeldBack {
public:
    SignalsHeldBack() {
        pending_ = 0;
        struct sigaction hold {};
        hold.sa_handler = Note;
        hold.sa_flags = SA_RESTART;
        sigemptyset(&hold.sa_mask);
        for (int sig : kSignals) sigaddset(&hold.sa_mask, sig);
        for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &hold, &old_[i]);
    }
    ~SignalsHeldBack() {
        for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
        // With its old disposition: the default ends the program now, a handler runs.
        if (const int sig = pending_) ::raise(sig);
    }
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    static void Note(int sig) {
        if (!pending_) pending_ = sig;
    }
    static inline volatile sig_atomic_t pending_ = 0;
    struct sigaction old_[std::size(kSignals)] {};
};

bool& NamedTemporaryForced() {
    static bool forced = false;
    return forced;
}

std::function<void()>& BeforeReplaceHook() {
    static std::function<void()> hook;
    return hook;
}

// A hidden name beside the target: ".Tessaly.bmp.XXXXXX".
std::string HiddenName(const std::string& name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string hidden = "." + name + ".";
    for (int i = 0; i < 6; ++i) hidden += kLetters[random() % (sizeof kLetters - 1)];
    return hidden;
}

// Tries make(name) with fresh hidden names until one is not taken.
template <class Make>
bool WithHiddenName(const std::string& name, std::string& hidden, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = HiddenName(name);
        if (make(hidden)) return true;
        if (errno != EEXIST) break;
    }
    hidden.clear();
    return false;
}

// The file being saved, until it has replaced the target or is gone.
class NewFile {
public:
    NewFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~NewFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // A file without a name where the file system allows it (nothing to leave
    // behind even if the program is killed), else a hidden named one.
    bool Create() {
        if (!NamedTemporaryForced()) {
            fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ >= 0) return true;
        }
        return WithHiddenName(name_, temporary_, [&](const std::string& hidden) {
            fd_ = ::openat(folder_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            return fd_ >= 0;
        });
    }
    int Fd() const { return fd_; }

    // Puts the complete file in the target's place; false with errno.
    bool Replace(bool targetExists) {
        if (temporary_.empty()) {
            // Give the unnamed file a name: the target's own when there is none yet,
            // else a hidden one to rename from.
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            const auto link = [&](const std::string& as) {
                return ::linkat(AT_FDCWD, self.c_str(), folder_, as.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                       (errno == ENOENT && ::linkat(fd_, "", folder_, as.c_str(), AT_EMPTY_PATH) == 0);
            };
            if (!targetExists) {
                if (link(name_)) return Done();
                if (errno != EEXIST) return false;
            }
            if (!WithHiddenName(name_, temporary_, link)) return false;
        }
        if (BeforeReplaceHook()) BeforeReplaceHook()();
        if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) return false;
        temporary_.clear();
        return Done();
    }

private:
    bool Done() {
        ::fsync(folder_);  // the new name reaches the disk too
        return true;
    }
    const int folder_;
    const std::string name_;
    int fd_ = -1;
    std::string temporary_;  // its name while it has one that is not the target's
};

class FolderHandle {
public:
    // A folder we may write in but not list is still ours to save into.
    explicit FolderHandle(const std::string& path)
        : fd_(Open(path, O_RDONLY) >= 0 || errno != EACCES ? last_ : Open(path, O_PATH)) {}
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int Fd() const { return fd_; }

private:
    // The path's bytes as they are, past PATH_MAX too.
    int Open(const std::string& path, int mode) { return last_ = OpenPath(path, mode | O_DIRECTORY | O_CLOEXEC); }
    int last_ = -1;
    const int fd_;
};

}  // namespace

Picture LoadPicture() { return Picture(); }

Picture LoadPicture(const std::string& path) { return LoadPicture(path, std::stop_token()); }

Picture LoadPicture(const std::string& path, std::stop_token stop) {
    QFile file;
    if (path.starts_with(":/")) {  // a picture built into the program
        file.setFileName(FromUtf8(path));
        if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("ファイルが見つかりません。"));
    } else {
        // Only regular files: opening a pipe or a device could block for ever.
        const int fd = OpenRegularFile(path);
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            Fail(QStringLiteral("ファイルを開けませんでした。"));
        }
    }
    const QByteArray head = file.peek(64);
    // Held until the decode ends, so that the next decode's check counts it.
    MemoryReservation memory;
    const auto takeMemory = [&memory](int64_t bytes) { return memory.Take(bytes); };
    // Every JPEG straight into our pixel format; other files go to Qt's reader.
    if (JpegDecoding jpeg = DecodeJpeg(file, {kMaxPicturePixels, takeMemory, stop});
        jpeg.outcome != JpegDecoding::NotHandled) {
        switch (jpeg.outcome) {
        case JpegDecoding::Decoded: return Picture(jpeg.image);
        case JpegDecoding::TooLarge: Fail(TooLarge(jpeg.size));
        case JpegDecoding::OutOfMemory: Fail(NotEnoughMemory(jpeg.bytesNeeded, memory.Available()));
        case JpegDecoding::Stopped: Fail(kStopped);
        case JpegDecoding::NotSupported: Fail(kNotSupported);
        case JpegDecoding::TooManyScans:
            Fail(QStringLiteral("プログレッシブ JPEG のスキャンが多すぎるため、読み込めません。"));
        case JpegDecoding::Damaged:
        case JpegDecoding::NotHandled: Fail(kDamaged);
        }
    }
    if (!file.seek(0)) Fail(QStringLiteral("ファイルを読み取れませんでした。"));
    if (stop.stop_requested()) Fail(kStopped);

    // Our own bound replaces the reader's, which would refuse 50-megapixel photos.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    StoppableDevice device(file, stop);
    QImageReader reader(&device);  // the format comes from the content, never the name
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "jpeg" && format != "gif")
        Fail(QStringLiteral("BMP、JPEG、GIF のいずれの形式でもありません。"));
    if (format == "bmp") CheckBitmapKind(head);
    CheckSize(ClaimedSize(head, format));
    CheckSize(reader.size());
    {
        // The reader's picture, a converted copy, and for a GIF the whole screen's frame besides.
        const QSize claimed = ClaimedSize(head, format).isValid() ? ClaimedSize(head, format) : reader.size();
        const QSize largest = claimed.expandedTo(reader.size());
        const int64_t needed = int64_t(std::max(largest.width(), 0)) * std::max(largest.height(), 0) * 4 *
                               (format == "bmp" ? 2 : 3);
        if (!memory.Take(needed)) Fail(NotEnoughMemory(needed, memory.Available()));
    }

    QImage image;
    if (format == "bmp") {
        // The bitmap reader leaves what a short file lacks as the memory held it.
        image = QImage(reader.size(), reader.imageFormat());
        image.fill(Qt::black);
    }
    if (!reader.read(&image)) {
        if (stop.stop_requested()) Fail(kStopped);
        if (reader.error() == QImageReader::UnsupportedFormatError) Fail(kNotSupported);
        if (reader.error() == QImageReader::DeviceError) Fail(QStringLiteral("ファイルを読み取れませんでした。"));
        Fail(kDamaged);
    }
    if (stop.stop_requested()) Fail(kStopped);
    CheckSize(image.size());
    if (format == "bmp") image = OpaqueWhenAlphaIsUnused(std::move(image));
    return Picture(ToPaintableFormat(image));
}

// Saving never writes into what is already there: the picture goes into a new
// file, which replaces the target by a rename once it is complete. So a link
// named like the target is never followed, and a target that is not a regular
// file (a link, a folder, a pipe, a device) is refused before anything is made.
void SavePicture(const Picture& picture, const std::string& path) {
    if (picture.IsEmpty()) Fail(QStringLiteral("保存する画像がありません。"));
    const size_t slash = path.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") FailSaving(EISDIR);
    if (name.size() > NAME_MAX) FailSaving(ENAMETOOLONG);

    const FolderHandle folder(folderPath);
    if (folder.Fd() < 0) FailSaving(errno);
    struct stat old {};
    bool exists = false;
    if (::fstatat(folder.Fd(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(old.st_mode)) Fail(QStringLiteral("同じ名前のシンボリックリンクがあるため保存できません。"));
        if (S_ISDIR(old.st_mode)) FailSaving(EISDIR);
        if (!S_ISREG(old.st_mode)) Fail(QStringLiteral("同じ名前のパイプかデバイスがあるため保存できません。"));
        exists = true;
    } else if (errno != ENOENT) {
        FailSaving(errno);
    }
    // Alpha is dropped; RGB32 makes that explicit and gives 24 bits.
    const QImage pixels = picture.Pixels().format() == QImage::Format_RGB32
                              ? picture.Pixels()
                              : picture.Pixels().convertToFormat(QImage::Format_RGB32);

    const SignalsHeldBack held;
    NewFile file(folder.Fd(), name);
    if (!file.Create()) FailSaving(errno);
    if (!WriteBitmap24(file.Fd(), pixels)) FailSaving(errno);
    if (exists) {
        // The old file's owner and permissions, where we may give them; the
        // owner first, since changing it clears set-id bits.
        if (::fchown(file.Fd(), old.st_uid, old.st_gid) != 0) (void)::fchown(file.Fd(), uid_t(-1), old.st_gid);
        (void)::fchmod(file.Fd(), old.st_mode & 07777);
    }
    if (::fdatasync(file.Fd()) != 0) FailSaving(errno);
    if (!file.Replace(exists)) FailSaving(errno);
}

void SetNamedTemporaryFilesForTests(bool forced) { NamedTemporaryForced() = forced; }

void SetBeforeReplaceHookForTests(std::function<void()> hook) { BeforeReplaceHook() = std::move(hook); }

}  // namespace rt
