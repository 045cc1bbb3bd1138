// The JPEG decoder's other roads: inks (CMYK and YCCK) turned into RGB, decodes
// that stop when asked, and the memory that running decodes hold.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <stop_token>

#include "HostileJpeg.h"
#include "runtime/JpegDecoder.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureMemory.h"
#include "support/TestSeams.h"
#include "support/PictureBytes.h"
#include "support/TestPictures.h"

namespace {

using hostile::Colours;

struct Ink {
    const char* name;
    uint8_t c, m, y, k;  // how much of each ink, 255 = full
    QRgb rgb;            // what the page shows
};

// Full inks give exact colours; the halves check the product (light through
// cyan times light through black: 127 * 127 / 255 = 63).
const Ink kInks[] = {
    {"paper", 0, 0, 0, 0, qRgb(255, 255, 255)},
    {"cyan", 255, 0, 0, 0, qRgb(0, 255, 255)},
    {"red", 0, 255, 255, 0, qRgb(255, 0, 0)},
    {"blue", 255, 255, 0, 0, qRgb(0, 0, 255)},
    {"black", 0, 0, 0, 255, qRgb(0, 0, 0)},
    {"grey", 0, 0, 0, 128, qRgb(127, 127, 127)},
    {"halfCyanHalfBlack", 128, 0, 0, 128, qRgb(63, 127, 127)},
};

struct InkRoad {
    const char* name;
    Colours stored;
    bool adobe;  // with the marker, bytes are stored inverted
};

class InkFiles : public testing::TestWithParam<InkRoad> {};

// One 8 x 8 block of each ink side by side, so that no block mixes two.
TEST_P(InkFiles, ShowTheColoursOfTheirInks) {
    const InkRoad road = GetParam();
    const int n = int(std::size(kInks));
    const int width = 8 * n, height = 8;
    std::vector<uint8_t> bytes(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Ink& ink = kInks[x / 8];
            uint8_t* p = &bytes[(size_t(y) * width + x) * 4];
            const uint8_t amounts[4] = {ink.c, ink.m, ink.y, ink.k};
            for (int i = 0; i < 4; ++i) p[i] = road.adobe ? uint8_t(255 - amounts[i]) : amounts[i];
        }
    QByteArray jpeg = hostile::EncodeInks(width, height, bytes, road.stored, road.adobe);
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const rt::JpegDecoding decoded = rt::DecodeJpeg(buffer, {rt::kMaxPicturePixels, nullptr, {}});
    ASSERT_EQ(decoded.outcome, rt::JpegDecoding::Decoded);
    ASSERT_EQ(decoded.image.size(), QSize(width, height));
    EXPECT_EQ(decoded.image.format(), QImage::Format_RGB32);
    // Quality 100 leaves a step or two of rounding, more through YCCK's colour transform.
    const int tolerance = road.stored == Colours::Ycck ? 3 : 1;
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(kInks[i].name);
        const QRgb got = decoded.image.pixel(i * 8 + 3, 4);
        EXPECT_EQ(qAlpha(got), 255);
        EXPECT_NEAR(qRed(got), qRed(kInks[i].rgb), tolerance);
        EXPECT_NEAR(qGreen(got), qGreen(kInks[i].rgb), tolerance);
        EXPECT_NEAR(qBlue(got), qBlue(kInks[i].rgb), tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, InkFiles,
                         testing::Values(InkRoad{"AdobeCmyk", Colours::Cmyk, true}, InkRoad{"AdobeYcck", Colours::Ycck, true},
                                         InkRoad{"PlainCmyk", Colours::Cmyk, false}),
                         [](const testing::TestParamInfo<InkRoad>& info) { return std::string(info.param.name); });

// A file that asks for a stop once the decoder has read this many bytes.
class StoppingFile : public QBuffer {
public:
    StoppingFile(QByteArray* bytes, qint64 after, std::stop_source& stop) : QBuffer(bytes), after_(after), stop_(stop) {}
    qint64 handed = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 got = QBuffer::readData(data, maxSize);
        if (got > 0 && (handed += got) >= after_) stop_.request_stop();
        return got;
    }

private:
    qint64 after_;
    std::stop_source& stop_;
};

// Progressive, sequential, four components: each stops once asked, reading no further.
TEST(StoppedDecodes, EndAsSoonAsTheStopIsSeen) {
    hostile::Crafted progressive;
    progressive.width = progressive.height = 2000;
    progressive.scans = hostile::RefineBand(1, 1, 63);
    progressive.repeatLast = 100;
    hostile::Crafted inks = progressive;
    inks.colours = Colours::Cmyk;
    inks.scans = {{0, 4, 0, 0, 0, 0}, {0, 1, 1, 63, 0, 0}};
    const struct {
        const char* name;
        QByteArray jpeg;
    } files[] = {
        {"progressive", hostile::MakeCrafted(progressive)},
        {"cmyk", hostile::MakeCrafted(inks)},
        {"photo", hostile::EncodePhoto(2000, 1500, false)},
    };
    for (auto file : files) {
        SCOPED_TRACE(file.name);
        std::stop_source stop;
        StoppingFile device(&file.jpeg, file.jpeg.size() / 2, stop);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const rt::JpegDecoding decoded = rt::DecodeJpeg(device, {rt::kMaxPicturePixels, nullptr, stop.get_token()});
        EXPECT_EQ(decoded.outcome, rt::JpegDecoding::Stopped);
        EXPECT_TRUE(decoded.image.isNull());
        // The decoder reads 64 KB at a time: it saw the stop before asking again.
        EXPECT_LE(device.handed, file.jpeg.size() / 2 + 64 * 1024);
    }
}

// Every road of LoadPicture, stopped before it starts, decodes nothing.
TEST(StoppedDecodes, EveryReaderStops) {
    QTemporaryDir dir;
    const QImage gradient = testpics::Gradient(64, 64);
    const std::string files[] = {
        testpics::Write(gradient, dir.path() + "/a.bmp", "BMP"),
        testpics::Write(gradient, dir.path() + "/a.jpg", "JPEG"),
        (dir.path() + "/a.gif").toStdString(),
    };
    QFile gif(QString::fromStdString(files[2]));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(testpics::EncodeGif(gradient));
    gif.close();
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        EXPECT_NO_THROW(rt::LoadPicture(path, std::stop_token()).Value());
        std::stop_source stop;
        stop.request_stop();
        EXPECT_THROW(rt::LoadPicture(path, stop.get_token()).Value(), rt::RuntimeError);
    }
}

// Two 50-megapixel loads that fit one at a time: while the first holds its
// memory the second is refused, and once it is done the second fits again.
TEST(DecodeMemory, RunningDecodesCountAgainstTheNext) {
    QTemporaryDir dir;
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(128);
    const QByteArray claim = testpics::JpegClaiming(testpics::Encoded(grey, "JPEG", 50), 8000, 6250);
    QFile file(dir.path() + "/big.jpg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(claim);
    file.close();
    const std::string path = (dir.path() + "/big.jpg").toStdString();
    const int64_t one = int64_t(8000) * 6250 * 4;
    rt::SetAvailableMemoryForTests(one * 3 / 2);

    // A decode running elsewhere holds the memory of one.
    rt::MemoryReservation first;
    ASSERT_TRUE(first.Take(one));
    EXPECT_EQ(rt::MemoryReservation::Reserved(), one);
    try {
        rt::LoadPicture(path).Value();
        ADD_FAILURE() << "the second 50 MP load was accepted beside the first";
    } catch (const rt::RuntimeError& error) {
        EXPECT_NE(std::string(error.what()).find("メモリが足りないため読み込めません"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("いま使えるのは約 96 MB"), std::string::npos) << error.what();
    }
    first.Release();
    EXPECT_EQ(rt::MemoryReservation::Reserved(), 0);
    EXPECT_NO_THROW(rt::LoadPicture(path).Value());
    EXPECT_EQ(rt::MemoryReservation::Reserved(), 0) << "a finished load gives its memory back";
    rt::SetAvailableMemoryForTests(-1);
}

}  // namespace
