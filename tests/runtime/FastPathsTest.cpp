// The quick roads for JPEG files, previews, blue copies and bitmaps must give
// what the general ones give: upright photos, exact area averages, Qt's bitmap.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstdlib>

#include "runtime/BitmapWriter.h"
#include "runtime/PictureBox.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "runtime/PixelKernels.h"
#include "runtime/QtWidget.h"
#include "support/PictureBytes.h"
#include "support/TestPictures.h"

namespace {

using testpics::Encoded;
using testpics::WithOrientation;

// Compares each colour channel by itself and ignores alpha, so a caller that cares about opacity
// has to check it separately.
bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct Jpegs : testing::Test {
    QTemporaryDir dir;
    // Opening for writing truncates, so a name can be used again within a test. The file is closed
    // on return, before the caller can load it.
    std::string Put(const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name).toStdString();
    }
};

TEST_F(Jpegs, EveryOrientationComesUprightAsQtTurnsIt) {
    // Four blocks of solid colour, 32 x 16, so that every turn and mirror differs.
    QImage stored(32, 16, QImage::Format_RGB32);
    // Each colour fills 16 x 8 pixels, chosen by row, then column: pixel (20, 10) has index (10 /
    // 8) * 2 + 20 / 16 = 3, the yellow one at the bottom right.
    const QRgb colours[4] = {qRgb(230, 20, 20), qRgb(20, 230, 20), qRgb(20, 20, 230), qRgb(230, 230, 20)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) stored.setPixel(x, y, colours[(y / 8) * 2 + x / 16]);
    const QByteArray jpeg = Encoded(stored, "JPEG", 100);
    for (bool bigEndian : {false, true})
        for (uint16_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << (bigEndian ? " MM" : " II"));
            const std::string path = Put("o.jpg", WithOrientation(jpeg, orientation, bigEndian));
            QImageReader reader(QString::fromStdString(path));
            // Without this the reader leaves the orientation tag unapplied and would give the
            // stored picture as it lies.
            reader.setAutoTransform(true);
            const QImage expected = reader.read();
            const QImage got = rt::LoadPicture(path).Value().Pixels();
            // Orientations 5 to 8 swap the sides, 32 x 16 becoming 16 x 32. The sizes must agree
            // before pixels are read at the same places in both.
            ASSERT_EQ(got.size(), expected.size());
            // Samples the middle of every 8 x 8 block (4, 12, 20 and so on), away from the colour
            // borders, where JPEG loss and chroma smoothing may differ between decoders.
            for (int y = 4; y < got.height(); y += 8)
                for (int x = 4; x < got.width(); x += 8)
                    ASSERT_TRUE(Near(got.pixel(x, y), expected.pixel(x, y), 12)) << x << "," << y;
        }
}

TEST_F(Jpegs, PixelsMatchQtsDecoderAndAreOpaque) {
    const QImage gradient = testpics::Gradient(61, 37);  // odd sizes: partial blocks at the edges
    const std::string path = Put("g.jpg", Encoded(gradient, "JPEG", 90));
    const QImage expected = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    const QImage got = rt::LoadPicture(path).Value().Pixels();
    ASSERT_EQ(got.format(), QImage::Format_RGB32);
    ASSERT_EQ(got.size(), expected.size());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            ASSERT_EQ(qAlpha(got.pixel(x, y)), 255);
            ASSERT_TRUE(Near(got.pixel(x, y), expected.pixel(x, y), 2)) << x << "," << y;
        }
}

TEST_F(Jpegs, GiganticClaimIsRefusedFromTheHeader) {
    QByteArray jpeg = Encoded(testpics::Gradient(16, 16), "JPEG", 90);
    // FF C0 is the marker of a baseline frame header. indexOf gives -1 when it is absent, which
    // the next check catches before any byte is changed.
    const int frame = int(jpeg.indexOf(QByteArray("\xFF\xC0", 2)));
    ASSERT_GT(frame, 0);
    // Height and width follow the length and the precision: 30000 x 30000.
    jpeg[frame + 5] = char(30000 >> 8), jpeg[frame + 6] = char(30000 & 0xFF);
    // 30000 is 0x7530, so each side is stored as 0x75, then 0x30, high byte first. The data behind
    // the header still holds only 16 x 16 pixels.
    jpeg[frame + 7] = char(30000 >> 8), jpeg[frame + 8] = char(30000 & 0xFF);
    try {
        rt::LoadPicture(Put("huge.jpg", jpeg)).Value();
        FAIL() << "loaded";
    } catch (const rt::RuntimeError& e) {
        // The claimed size must be in the message: a failure over the short pixel data would not
        // name it.
        EXPECT_NE(std::string(e.what()).find("30000 × 30000"), std::string::npos) << e.what();
    }
}

TEST(Shrink, APaintOverASharedImageLeavesThePictureMadeOfIt) {
    QWidget parent;
    rt::PictureBox box(rt::InWidget(&parent));
    box.SetAutoRedraw(true);
    // This colour has red in its lowest byte, so 0x00FF0000 is blue; PixelAt gives red in the
    // highest, which is why the checks below expect 0x0000FF.
    box.SetBackColor(0x00FF0000);
    // 15 units make one pixel, so the box is 3 x 3 pixels.
    box.Move(0, 0, 3 * 15, 3 * 15);
    box.PaintPicture(testpics::Solid(3, 3, Qt::red), 0, 0, 45, 45, rt::SRCCOPY);
    const rt::Picture before = box.Image();
    // The box now shows the picture taken from its own drawing. If the next paint wrote into
    // shared pixels, the red picture would turn white as well.
    box.SetPicture(before);
    box.PaintPicture(testpics::Solid(4, 4, Qt::white), 0, 0, 45, 45, rt::SRCCOPY);  // three quarters
    EXPECT_EQ(testpics::PixelAt(before.Pixels(), 2, 2), 0xFF0000u);
    EXPECT_EQ(testpics::PixelAt(rt::WidgetOf(box).PersistentImage(), 2, 2), 0xFFFFFFu);
    // A shrunk picture in part of the box leaves the rest in the back colour.
    box.SetPicture(rt::LoadPicture());
    box.Move(0, 0, 5 * 15, 5 * 15);
    // Starts at pixel 1 and covers 3 pixels each way, so 1 to 3 turn white while 0 and 4 keep the
    // back colour.
    box.PaintPicture(testpics::Solid(4, 4, Qt::white), 15, 15, 45, 45, rt::SRCCOPY);
    EXPECT_EQ(testpics::PixelAt(rt::WidgetOf(box).PersistentImage(), 0, 0), 0x0000FFu);
    EXPECT_EQ(testpics::PixelAt(rt::WidgetOf(box).PersistentImage(), 1, 1), 0xFFFFFFu);
    EXPECT_EQ(testpics::PixelAt(rt::WidgetOf(box).PersistentImage(), 4, 4), 0x0000FFu);
}

TEST(Bitmap, SameBytesAsQtsBitmapWriter) {
    // Rows of a 24-bit bitmap are padded to a multiple of four bytes. Width 7 takes 21 bytes and 3
    // of padding, 64 takes 192 and none, 1 takes 3 and 1, and 1283 takes 3849 and 3.
    for (const QSize size : {QSize(7, 5), QSize(64, 3), QSize(1, 1), QSize(1283, 9)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        const QImage image = testpics::Gradient(size.width(), size.height());
        QByteArray ours;
        QBuffer buffer(&ours);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(rt::WriteBitmap24(buffer, image));
        // Compares the whole file, so headers and padding bytes must agree as well as the pixels.
        EXPECT_EQ(ours, Encoded(image, "BMP"));
    }
}

}  // namespace
