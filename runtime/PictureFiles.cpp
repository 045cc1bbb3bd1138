#include "runtime/PictureFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringList>
#include <QSaveFile>

#include "runtime/BitmapWriter.h"
#include "runtime/JpegDecoder.h"
#include "runtime/Reasons.h"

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

const QString kNotSupported = QStringLiteral("この形式の画像には対応していません。");
const QString kDamaged = QStringLiteral("画像のデータが壊れていて読み込めません。");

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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

QString SaveFailure(const QFileDevice& file) {
    switch (file.error()) {
    case QFileDevice::PermissionsError: return FromUtf8(ReasonForError(EACCES, FileAccess::Write));
    case QFileDevice::ResourceError: return FromUtf8(ReasonForError(ENOSPC, FileAccess::Write));
    default: return QStringLiteral("書き込みに失敗しました。");
    }
}

QString CreateFailure(int error) { return FromUtf8(ReasonForError(error, FileAccess::Write)); }

// Qt's reasons for a file it cannot create are vague ("Existing file is not
// writable"); the system says why: the name is a folder, the folder is missing,
// read-only, or not ours to write.
QString WhyCannotCreate(const std::string& path, const QFileDevice& file) {
    const std::string folder = QFile::encodeName(QFileInfo(FromUtf8(path)).absolutePath()).toStdString();
    struct stat st {};
    int error = 0;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        error = errno;
    else if (::access(folder.c_str(), W_OK) != 0)
        error = errno;
    return error != 0 ? CreateFailure(error) : SaveFailure(file);
}

}  // namespace

Picture LoadPicture() { return Picture(); }

Picture LoadPicture(const std::string& path) {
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
    // JPEG straight into our pixel format; what libjpeg-turbo cannot read goes to Qt's reader.
    if (const JpegDecoding jpeg = DecodeJpeg(file, kMaxPicturePixels); jpeg.outcome != JpegDecoding::NotHandled) {
        if (jpeg.outcome == JpegDecoding::TooLarge) Fail(TooLarge(jpeg.size));
        if (jpeg.outcome == JpegDecoding::NotSupported) Fail(kNotSupported);
        return Picture(jpeg.image);
    }

    // Our own bound replaces the reader's, which would refuse 50-megapixel photos.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImageReader reader(&file);  // the format comes from the content, never the name
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "jpeg" && format != "gif")
        Fail(QStringLiteral("BMP、JPEG、GIF のいずれの形式でもありません。"));
    if (format == "bmp") CheckBitmapKind(head);
    CheckSize(ClaimedSize(head, format));
    CheckSize(reader.size());

    QImage image;
    if (format == "bmp") {
        // The bitmap reader leaves what a short file lacks as the memory held it.
        image = QImage(reader.size(), reader.imageFormat());
        image.fill(Qt::black);
    }
    if (!reader.read(&image)) {
        if (reader.error() == QImageReader::UnsupportedFormatError) Fail(kNotSupported);
        if (reader.error() == QImageReader::DeviceError) Fail(QStringLiteral("ファイルを読み取れませんでした。"));
        Fail(kDamaged);
    }
    CheckSize(image.size());
    if (format == "bmp") image = OpaqueWhenAlphaIsUnused(std::move(image));
    return Picture(ToPaintableFormat(image));
}

void SavePicture(const Picture& picture, const std::string& path) {
    if (picture.IsEmpty()) Fail(QStringLiteral("保存する画像がありません。"));
    QSaveFile file(FromUtf8(path));
    if (!file.open(QIODevice::WriteOnly)) Fail(WhyCannotCreate(path, file));
    // Alpha is dropped; RGB32 makes that explicit and gives 24 bits.
    if (!WriteBitmap24(file, picture.Pixels().convertToFormat(QImage::Format_RGB32))) {
        // Never commit after a failed write: that would replace the old file with a broken one.
        // Cancelling also keeps a later commit, anywhere, from doing so.
        const QString reason = file.error() != QFileDevice::NoError
                                   ? SaveFailure(file)
                                   : QStringLiteral("画像を書き出せませんでした。");
        file.cancelWriting();
        Fail(reason);
    }
    if (!file.commit()) Fail(file.error() == QFileDevice::RenameError ? WhyCannotCreate(path, file) : SaveFailure(file));
}

}  // namespace rt
