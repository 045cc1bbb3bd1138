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
#include <QSaveFile>

#include "runtime/BitmapWriter.h"
#include "runtime/JpegDecoder.h"

namespace rt {
namespace {

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

[[noreturn]] void Fail(const QString& reason) { throw RuntimeError(reason.toStdString()); }

QString TooLarge(QSize size) {
    return QStringLiteral("画像が大きすぎます（%1 × %2 ピクセル。読み込めるのは %3 万ピクセルまでです）。")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPicturePixels / 10000);
}

void CheckSize(QSize size) {
    if (size.isValid() && int64_t(size.width()) * size.height() > kMaxPicturePixels) Fail(TooLarge(size));
}

// Clear pixels keep their alpha so that painting can show the box's background.
QImage ToPaintableFormat(const QImage& image) {
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB32);
}

QString OpenFailure(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return QStringLiteral("ファイルが見つかりません。");
    case EACCES:
    case EPERM: return QStringLiteral("ファイルを読み取る権限がありません。");
    case ELOOP: return QStringLiteral("シンボリックリンクが循環していて、ファイルにたどり着けません。");
    case ENAMETOOLONG: return QStringLiteral("ファイルの名前が長すぎます。");
    default: return QStringLiteral("ファイルを開けません。（") + qt_error_string(error) + QStringLiteral("）");
    }
}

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
        refusal = QStringLiteral("通常のファイルではありません。フォルダーです。");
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
    QString what;
    switch (file.error()) {
    case QFileDevice::PermissionsError: what = QStringLiteral("書き込む権限がありません。"); break;
    case QFileDevice::ResourceError: what = QStringLiteral("ディスクの空きが足りないか、書き込めない場所です。"); break;
    case QFileDevice::OpenError: what = QStringLiteral("ファイルを作成できません。"); break;
    default: what = QStringLiteral("書き込みに失敗しました。"); break;
    }
    return what + QStringLiteral("（") + file.errorString() + QStringLiteral("）");
}

QString CreateFailure(int error) {
    QString what;
    switch (error) {
    case EISDIR: what = QStringLiteral("同じ名前のフォルダーがあるため保存できません。"); break;
    case ENOENT:
    case ENOTDIR: what = QStringLiteral("保存先のフォルダーが見つかりません。"); break;
    case EACCES:
    case EPERM: what = QStringLiteral("書き込む権限がありません。"); break;
    case EROFS: what = QStringLiteral("読み取り専用の場所なので書き込めません。"); break;
    case ENOSPC:
    case EDQUOT: what = QStringLiteral("ディスクの空きが足りません。"); break;
    default: what = QStringLiteral("ファイルを作成できません。"); break;
    }
    return what + QStringLiteral("（") + qt_error_string(error) + QStringLiteral("）");
}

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
            Fail(QStringLiteral("ファイルを開けません。（") + file.errorString() + QStringLiteral("）"));
        }
    }
    const QByteArray head = file.peek(32);
    // JPEG straight into our pixel format; what libjpeg-turbo cannot read goes to Qt's reader.
    if (const JpegDecoding jpeg = DecodeJpeg(file, kMaxPicturePixels); jpeg.outcome != JpegDecoding::NotHandled) {
        if (jpeg.outcome == JpegDecoding::TooLarge) Fail(TooLarge(jpeg.size));
        return Picture(jpeg.image);
    }

    // Our own bound replaces the reader's, which would refuse 50-megapixel photos.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImageReader reader(&file);  // the format comes from the content, never the name
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "jpeg" && format != "gif")
        Fail(QStringLiteral("ビットマップ、JPEG、GIF のどの画像でもありません。"));
    CheckSize(ClaimedSize(head, format));
    CheckSize(reader.size());

    QImage image;
    if (!reader.read(&image)) {
        if (reader.error() == QImageReader::FileNotFoundError) Fail(QStringLiteral("ファイルを開けません。"));
        Fail(QStringLiteral("画像のデータが壊れているか、大きすぎて読み込めません。（") + reader.errorString() +
             QStringLiteral("）"));
    }
    CheckSize(image.size());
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
