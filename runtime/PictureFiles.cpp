#include "runtime/PictureFiles.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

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

}  // namespace

Picture LoadPicture() { return Picture(); }

Picture LoadPicture(const std::string& path) {
    const QString name = FromUtf8(path);
    const QFileInfo info(name);
    if (!info.exists()) Fail(QStringLiteral("ファイルが見つかりません。"));
    // Only regular files: opening a pipe or a device could block for ever.
    if (!info.isFile()) Fail(QStringLiteral("通常のファイルではありません。"));
    if (!info.isReadable()) Fail(QStringLiteral("ファイルを読み取る権限がありません。"));

    // Our own bound replaces the reader's, which would refuse 50-megapixel photos.
    QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImageReader reader(name);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "jpeg" && format != "gif")
        Fail(QStringLiteral("ビットマップ、JPEG、GIF のどの画像でもありません。"));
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
    if (!file.open(QIODevice::WriteOnly)) Fail(SaveFailure(file));
    QImageWriter writer(&file, "bmp");
    // The bitmap writer drops alpha; RGB32 makes that explicit and gives 24 bits.
    if (!writer.write(picture.Pixels().convertToFormat(QImage::Format_RGB32))) {
        // Without this the old file would be replaced by an empty one.
        const QString reason = file.error() != QFileDevice::NoError ? SaveFailure(file) : writer.errorString();
        file.cancelWriting();
        Fail(reason);
    }
    if (!file.commit()) Fail(SaveFailure(file));
}

}  // namespace rt
