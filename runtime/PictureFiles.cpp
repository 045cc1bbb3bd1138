#include "runtime/PictureFiles.h"

#include <fcntl.h>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include "runtime/JpegDecoder.h"
#include "runtime/FileNames.h"
#include "runtime/PictureImage.h"
#include "runtime/PictureMemory.h"
#include "runtime/Reasons.h"
#include "runtime/StoppableDevice.h"

namespace rt {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

Failure Refusal(const QString& reason) { return Failure{reason.toStdString()}; }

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

Result<void> CheckSize(QSize size) {
    if (size.isValid() && int64_t(size.width()) * size.height() > kMaxPicturePixels) return Refusal(TooLarge(size));
    return {};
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
Result<void> CheckBitmapKind(const QByteArray& head) {
    const auto byte = [&](int i) { return i < head.size() ? int(uchar(head[i])) : 0; };
    const auto le16 = [&](int i) { return byte(i) | byte(i + 1) << 8; };
    const int headerSize = le16(14) | le16(16) << 16;
    if (head.size() < 30 || headerSize < 12) return {};  // the reader calls it damaged
    const int depth = headerSize == 12 ? le16(24) : le16(28);
    const int compression = headerSize == 12 || head.size() < 34 ? 0 : le16(30) | le16(32) << 16;
    const bool knownDepth = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    if (!knownDepth || compression == 4 || compression == 5) return Refusal(kNotSupported);
    return {};
}

QString OpenFailure(int error) { return FromUtf8(ReasonForError(error, FileAccess::Read)); }

// Opens a regular file for reading. O_NONBLOCK keeps a pipe or a device from
// blocking the open, and the type is checked on what was opened, so a file
// swapped for a pipe after it was listed is refused as well.
Result<int> OpenRegularFile(const std::string& path) {
    // The path's bytes as they are, past PATH_MAX too.
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Refusal(OpenFailure(errno));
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
        return Refusal(refusal);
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

// LoadPicture but for memory running out.
Result<Picture> Load(const std::string& path, std::stop_token stop) {
    QFile file;
    if (path.starts_with(":/")) {  // a picture built into the program
        file.setFileName(FromUtf8(path));
        if (!file.open(QIODevice::ReadOnly)) return Refusal(QStringLiteral("ファイルが見つかりません。"));
    } else {
        // Only regular files: opening a pipe or a device could block for ever.
        const Result<int> opened = OpenRegularFile(path);
        if (!opened) return opened.Error();
        const int fd = opened.Value();
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return Refusal(QStringLiteral("ファイルを開けませんでした。"));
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
        case JpegDecoding::TooLarge: return Refusal(TooLarge(jpeg.size));
        case JpegDecoding::OutOfMemory: return Refusal(NotEnoughMemory(jpeg.bytesNeeded, memory.Available()));
        case JpegDecoding::Stopped: return Refusal(kStopped);
        case JpegDecoding::NotSupported: return Refusal(kNotSupported);
        case JpegDecoding::TooManyScans:
            return Refusal(QStringLiteral("プログレッシブ JPEG のスキャンが多すぎるため、読み込めません。"));
        case JpegDecoding::Damaged:
        case JpegDecoding::NotHandled: return Refusal(kDamaged);
        }
    }
    if (!file.seek(0)) return Refusal(QStringLiteral("ファイルを読み取れませんでした。"));
    if (stop.stop_requested()) return Refusal(kStopped);

    // Our own bound replaces the reader's, which would refuse 50-megapixel photos.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    StoppableDevice device(file, stop);
    QImageReader reader(&device);  // the format comes from the content, never the name
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "jpeg" && format != "gif")
        return Refusal(QStringLiteral("BMP、JPEG、GIF のいずれの形式でもありません。"));
    if (format == "bmp") {
        if (Result<void> kind = CheckBitmapKind(head); !kind) return kind.Error();
    }
    if (Result<void> claimed = CheckSize(ClaimedSize(head, format)); !claimed) return claimed.Error();
    if (Result<void> told = CheckSize(reader.size()); !told) return told.Error();
    {
        // The reader's picture, a converted copy, and for a GIF the whole screen's frame besides.
        const QSize claimed = ClaimedSize(head, format).isValid() ? ClaimedSize(head, format) : reader.size();
        const QSize largest = claimed.expandedTo(reader.size());
        const int64_t needed = int64_t(std::max(largest.width(), 0)) * std::max(largest.height(), 0) * 4 *
                               (format == "bmp" ? 2 : 3);
        if (!memory.Take(needed)) return Refusal(NotEnoughMemory(needed, memory.Available()));
    }

    QImage image;
    if (format == "bmp") {
        // The bitmap reader leaves what a short file lacks as the memory held it.
        image = QImage(reader.size(), reader.imageFormat());
        image.fill(Qt::black);
    }
    if (!reader.read(&image)) {
        if (stop.stop_requested()) return Refusal(kStopped);
        if (reader.error() == QImageReader::UnsupportedFormatError) return Refusal(kNotSupported);
        if (reader.error() == QImageReader::DeviceError) return Refusal(QStringLiteral("ファイルを読み取れませんでした。"));
        return Refusal(kDamaged);
    }
    if (stop.stop_requested()) return Refusal(kStopped);
    if (Result<void> read = CheckSize(image.size()); !read) return read.Error();
    if (format == "bmp") image = OpaqueWhenAlphaIsUnused(std::move(image));
    return Picture(ToPaintableFormat(image));
}

}  // namespace

Picture LoadPicture() { return Picture(); }

Result<Picture> LoadPicture(const std::string& path) { return LoadPicture(path, std::stop_token()); }

Result<Picture> LoadPicture(const std::string& path, std::stop_token stop) {
    try {
        Result<Picture> loaded = Load(path, stop);
        if (!loaded) return loaded;
        return loaded.Value().ReadFrom(path);
    } catch (const std::bad_alloc&) {
        return Failure{"画像を読み込むためのメモリが足りません。"};
    }
}

}  // namespace rt
