// Reading and writing picture files: what loads, what fails and why, and saves
// that never lose the old file.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "runtime/PictureFiles.h"
#include "support/TestPictures.h"

namespace {

struct Files : testing::Test {
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string WriteBytes(const char* name, const QByteArray& bytes) const {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return Path(name);
    }
    QByteArray ReadBytes(const std::string& path) const {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // The reason LoadPicture gives, or "" when it loads.
    static std::string LoadFailure(const std::string& path) {
        try {
            rt::LoadPicture(path);
            return "";
        } catch (const rt::RuntimeError& e) {
            return e.what();
        }
    }
};

QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
    if (QByteArray(format) == "GIF") return testpics::EncodeGif(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A bitmap header claiming width x height with no pixels behind it.
QByteArray BitmapHeader(int32_t width, int32_t height) {
    QByteArray b(54, '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    b[26] = 1;
    b[28] = 24;
    return b;
}

// A JPEG with an orientation tag inserted right after its start marker.
QByteArray WithOrientation(const QByteArray& jpeg, uint16_t orientation) {
    const char tiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0,            // little-endian, first directory at 8
                         1, 0,                                   // one entry
                         0x12, 0x01, 3, 0, 1, 0, 0, 0,           // orientation, SHORT, count 1
                         char(orientation), 0, 0, 0,             // value
                         0, 0, 0, 0};                            // no next directory
    QByteArray app1("\xFF\xE1", 2);
    const int length = 2 + 6 + int(sizeof tiff);
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1.append("Exif\0\0", 6).append(tiff, sizeof tiff);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

TEST_F(Files, FailuresCarryAReasonAPersonCanRead) {
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing", Path("nothing-here.bmp"), "ファイルが見つかりません。"},
        {"text named .gif", WriteBytes("notes.gif", "just some words\n"), "どの画像でもありません"},
        {"empty file", WriteBytes("empty.jpg", {}), "どの画像でもありません"},
        {"bitmap claiming 60000 x 60000", WriteBytes("huge.bmp", BitmapHeader(60000, 60000)), ""},
        {"a folder", (QDir(dir.path()).mkdir("photo.jpg"), Path("photo.jpg")), "通常のファイルではありません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = LoadFailure(c.path);
        ASSERT_FALSE(reason.empty()) << "loaded";
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST_F(Files, BitmapJpegAndGifLoadByContent) {
    const QImage gradient = testpics::Gradient(47, 33);
    const struct {
        const char* name;
        const char* format;
        bool exact;
    } cases[] = {{"a.bmp", "BMP", true}, {"b.jpg", "JPEG", false}, {"c.gif", "GIF", false}, {"jpeg-named.bmp", "JPEG", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const rt::Picture picture = rt::LoadPicture(WriteBytes(c.name, Encoded(gradient, c.format, 95)));
        ASSERT_EQ(picture.PixelWidth(), 47);
        ASSERT_EQ(picture.PixelHeight(), 33);
        EXPECT_FLOAT_EQ(picture.Width(), 705.0f);
        if (c.exact) {
            EXPECT_EQ(testpics::PixelAt(picture.Pixels(), 46, 32), testpics::PixelAt(gradient, 46, 32));
        }
    }
}

TEST_F(Files, TruncatedJpegLoadsAsFarAsItGoesOrFails) {
    const QByteArray jpeg = Encoded(testpics::Gradient(320, 240), "JPEG", 90);
    for (int keep : {2, 20, 200, int(jpeg.size() / 2), int(jpeg.size() - 10)}) {
        SCOPED_TRACE(keep);
        const std::string path = WriteBytes("cut.jpg", jpeg.left(keep));
        try {
            const rt::Picture picture = rt::LoadPicture(path);
            EXPECT_EQ(picture.PixelWidth(), 320);
        } catch (const rt::RuntimeError& e) {
            EXPECT_STRNE(e.what(), "");
        }
    }
}

TEST_F(Files, PhotosWithAnOrientationTagLoadUpright) {
    // 40 x 20, left half red: stored sideways with "rotate 90° clockwise to view".
    QImage stored(20, 40, QImage::Format_RGB32);
    stored.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) stored.setPixel(x, y, qRgb(255, 0, 0));
    const std::string path = WriteBytes("sideways.jpg", WithOrientation(Encoded(stored, "JPEG", 95), 6));
    const rt::Picture picture = rt::LoadPicture(path);
    ASSERT_EQ(picture.PixelWidth(), 40);
    ASSERT_EQ(picture.PixelHeight(), 20);
    // The stored top (red) is on the right once turned upright.
    EXPECT_GT(qRed(picture.Pixels().pixel(35, 10)), 200);
    EXPECT_GT(qBlue(picture.Pixels().pixel(5, 10)), 200);
}

TEST_F(Files, SavedBitmapIs24BitAndRoundTrips) {
    const QImage gradient = testpics::Gradient(47, 33);
    const std::string path = Path("Tessaly.bmp");
    rt::SavePicture(rt::Picture(gradient), path);
    const QByteArray bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(uint8_t(bytes[28]), 24);                 // bits per pixel
    EXPECT_EQ(bytes.size(), 54 + 33 * ((47 * 3 + 3) / 4 * 4));
    const rt::Picture back = rt::LoadPicture(path);
    ASSERT_EQ(back.Pixels().size(), gradient.size());
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x) ASSERT_EQ(testpics::PixelAt(back.Pixels(), x, y), testpics::PixelAt(gradient, x, y));
}

TEST_F(Files, SavingReplacesTheOldFile) {
    const std::string path = Path("Tessaly.bmp");
    rt::SavePicture(testpics::Solid(5, 5, Qt::red), path);
    rt::SavePicture(testpics::Solid(7, 3, Qt::green), path);
    const rt::Picture back = rt::LoadPicture(path);
    EXPECT_EQ(back.PixelWidth(), 7);
    EXPECT_EQ(testpics::PixelAt(back.Pixels(), 0, 0), 0x00FF00u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Files, AFailedSaveLeavesTheOldFileWhole) {
    const std::string path = Path("Tessaly.bmp");
    rt::SavePicture(testpics::Solid(5, 5, Qt::red), path);
    const QByteArray before = ReadBytes(path);
    EXPECT_THROW(rt::SavePicture(rt::Picture(), path), rt::RuntimeError);  // nothing to save
    QDir(dir.path()).mkdir("sub");
    QDir(dir.path()).mkdir("sub/Tessaly.bmp");
    try {
        rt::SavePicture(testpics::Solid(5, 5, Qt::red), Path("sub/Tessaly.bmp"));
        ADD_FAILURE() << "saved over a folder";
    } catch (const rt::RuntimeError& e) {
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

}  // namespace
