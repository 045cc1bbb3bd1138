// Smooth stretching in bands on several threads gives what one QPainter's smooth
// drawImage gives, within 1 per channel, and touches nothing outside the rectangle.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "runtime/BandWorkers.h"
#include "runtime/PictureBox.h"
#include "runtime/PictureImage.h"
#include "runtime/QtWidget.h"
#include "runtime/SmoothScale.h"
#include "support/TestSeams.h"

namespace {

// Independent noise in every channel: any misplaced sample or weight shows.
QImage Noise(int width, int height, uint32_t seed) {
    QImage image(width, height, QImage::Format_RGB32);
    // The seeds used here give a nonzero start, which the shifts below need: from 0 they would
    // yield 0 for every pixel. The added 1 keeps even seed 0 from that.
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            line[x] = 0xFF000000u | (state & 0xFFFFFFu);
        }
    }
    return image;
}

// The canvas comes by value, so the painter detaches a copy of its own and the caller's image
// stays as it was.
QImage QtDrawn(QImage canvas, const QRect& rect, const QImage& source) {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect, source);
    return canvas;
}

// The largest difference of any channel, and whether pixels outside rect changed.
struct Difference {
    int largest = 0;
    int outsideChanged = 0;
};

// Colours are compared with Qt's drawing over the whole canvas, while pixels outside rect are also
// held against the image before drawing. Alpha is not compared. The size of ours drives the loops,
// so the other two must be at least as large.
Difference Compare(const QImage& ours, const QImage& qt, const QImage& before, const QRect& rect) {
    Difference d;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
            d.largest = std::max({d.largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            if (!rect.contains(x, y) && a != before.pixel(x, y)) ++d.outsideChanged;
        }
    return d;
}

// The rectangle is in canvas pixels and may reach past the edges. Its size against the source
// gives the factor: 1000 / 2500 is 0.4 in the first row.
struct Case {
    const char* what;
    QSize source;
    QSize canvas;
    QRect rect;
};

// Eight cores to use, so that even the small cases are cut into bands.
struct SmoothScale : testing::Test {
    // Half the cores may draw, so 16 give the eight threads.
    void SetUp() override { rt::SetUsableCoresForTests(16); }
    // Runs after a failed assertion too, so a count set in a test body does not reach the next
    // test.
    void TearDown() override { rt::SetUsableCoresForTests(0); }
};

TEST_F(SmoothScale, EveryPixelIsWhatOnePainterDrawsWithinOne) {
    const Case cases[] = {
        // Stretches the tiling makes, partly off every edge, each big enough to be cut into bands.
        {"0.4 off the top left", {2500, 1700}, {1100, 900}, {-37, -21, 1000, 680}},
        {"0.5 inside", {2000, 1400}, {1100, 900}, {13, 17, 1000, 700}},
        {"0.6 off the right", {2000, 1400}, {1100, 900}, {300, 10, 1200, 840}},
        {"0.7 off the bottom", {2000, 1400}, {1100, 900}, {-100, 300, 1400, 980}},
        {"0.8 over all of it", {1500, 1000}, {1100, 700}, {-20, -10, 1200, 800}},
        {"0.45 inside, no exact fraction", {2000, 1400}, {1100, 900}, {5, 5, 900, 630}},
        {"1.1 off the top left", {1000, 700}, {1000, 700}, {-50, -60, 1100, 770}},
        {"1.3 off the bottom right", {1000, 700}, {1000, 700}, {100, 90, 1300, 910}},
        {"magnified 3.7 times", {300, 200}, {1000, 700}, {-7, -3, 1110, 740}},
        // Rows longer than 2,048 pixels, which QPainter samples in runs.
        {"a 4500-wide copy at 0.6 on a wide canvas", {4500, 800}, {2600, 500}, {-40, 10, 2700, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage source = Noise(c.source.width(), c.source.height(), 7);
        QImage before(c.canvas, QImage::Format_RGB32);
        before.fill(qRgb(0, 128, 128));
        // Shares its pixels with before until the first write, so the call below has to detach
        // before it draws.
        QImage ours = before;
        ASSERT_TRUE(rt::DrawSmoothScaled(ours, c.rect, source));
        const Difference d = Compare(ours, QtDrawn(before, c.rect, source), before, c.rect);
        EXPECT_LE(d.largest, 1);
        EXPECT_EQ(d.outsideChanged, 0);
        // Tells something only where the rectangle covers the corner, as with the one that starts
        // at -37, -21.
        EXPECT_EQ(before.pixel(0, 0), qRgb(0, 128, 128)) << "the image drawn on was shared and is not copied";
    }
}

TEST_F(SmoothScale, LeavesToTheCallerWhatOneThreadDoes) {
    const QImage source = Noise(1000, 800, 3);
    QImage canvas(1200, 1000, QImage::Format_RGB32);
    canvas.fill(0xFF000000u);
    // A deep copy: a write that skipped the detach could not alter this one too and go unseen.
    const QImage untouched = canvas.copy();
    // 300 x 200 is 60,000 pixels, work for one thread.
    EXPECT_FALSE(rt::DrawSmoothScaled(canvas, QRect(0, 0, 300, 200), source)) << "too small to share out";
    EXPECT_FALSE(rt::DrawSmoothScaled(canvas, QRect(1300, 0, 900, 700), source)) << "off the image";
    // 900 x 700 is 630,000 pixels, enough for two threads, so only the format can be the cause of
    // the refusal.
    EXPECT_FALSE(rt::DrawSmoothScaled(canvas, QRect(0, 0, 900, 700),
                                      source.convertToFormat(QImage::Format_ARGB32_Premultiplied)))
        << "clear parts need the background first";
    // The area alone would allow four threads; the core count brings it down to one.
    rt::SetUsableCoresForTests(1);
    EXPECT_FALSE(rt::DrawSmoothScaled(canvas, QRect(0, 0, 1200, 1000), source)) << "a single core";
    EXPECT_EQ(canvas, untouched);
}

// The area is divided by 262,144 and rounded down, then limited to half the cores, but never below
// one. 1920 x 1080 is 2,073,600 pixels, which gives 7; dividing by 250,000 would give 8. 3840 x
// 2160 would give 31, and 16 cores limit it to 8.
TEST(SmoothScaleThreads, HalfTheCoresOnePerQuarterMillionPixels) {
    const struct {
        int cores;
        qint64 pixels;
        int threads;
    } cases[] = {{16, 100'000, 1}, {16, 600'000, 2}, {16, 1920 * 1080, 7}, {16, 3840 * 2160, 8},
                 {4, 3840 * 2160, 2}, {2, 3840 * 2160, 1}, {1, 3840 * 2160, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cores << " cores, " << c.pixels << " pixels");
        rt::SetUsableCoresForTests(c.cores);
        EXPECT_EQ(rt::SmoothScaleThreads(c.pixels), c.threads);
    }
    // No fixture resets the count here. The loop only uses EXPECT, so a failed row still gets to
    // this line.
    rt::SetUsableCoresForTests(0);
}

TEST_F(SmoothScale, APictureBoxStretchesAsQPainterDoes) {
    QWidget form;
    auto* box = new rt::PictureBox(rt::InWidget(&form));
    box->SetAutoRedraw(true);
    box->SetBackColor(0x00808000);
    box->Move(0, 0, 1200 * 15, 900 * 15);
    const QImage source = Noise(1500, 1000, 11);
    // Taken once the box has its colour and size, since this is the background both drawings start
    // from.
    const QImage before = rt::WidgetOf(*box).PersistentImage().copy();
    const QRect rect(-30, 50, 1050, 700);  // 0.7, off the left edge
    // The box measures in units of 15 to a pixel: the left edge at -30 pixels is passed as -450.
    box->PaintPicture(rt::Picture(source), float(rect.x() * 15), float(rect.y() * 15), float(rect.width() * 15),
                      float(rect.height() * 15), rt::SRCCOPY);
    const Difference d = Compare(rt::WidgetOf(*box).PersistentImage(), QtDrawn(before, rect, source), before, rect);
    EXPECT_LE(d.largest, 1);
    EXPECT_EQ(d.outsideChanged, 0);
}

}  // namespace

namespace {

// The threads of this process that carry the band workers' name.
std::set<std::string> BandWorkerThreads() {
    // Linux lists each thread of the process as a folder here, named by its thread id, with the
    // thread's name in comm.
    std::set<std::string> tids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        // The kernel keeps at most 15 bytes of a thread's name, so a longer kWorkerName would
        // never match.
        if (name == rt::BandWorkers::kWorkerName) tids.insert(task.path().filename().string());
    }
    return tids;
}

TEST_F(SmoothScale, BandsShareTheTargetWithoutDetachingItAgain) {
    // A non-const call on the shared target from a band detaches it once more, and
    // several at once race inside the image's shared data: the cache key, which
    // counts detaches, shows every such call.
    const struct {
        int cores;
        int bands;
    } cases[] = {{4, 2}, {8, 4}, {16, 8}};
    const QImage source = Noise(2500, 1500, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bands << " bands");
        rt::SetUsableCoresForTests(c.cores);
        // 2,200,000 pixels would allow eight bands, so in each row half the cores decides.
        ASSERT_EQ(rt::SmoothScaleThreads(2000 * 1100), c.bands);
        QImage target(2000, 1100, QImage::Format_RGB32);
        target.fill(0xFF000000u);
        const uchar* bits = target.constBits();
        // Read after fill, which detaches as well and would move the key.
        const qint64 key = target.cacheKey();
        ASSERT_TRUE(rt::DrawSmoothScaled(target, QRect(0, 0, 2000, 1100), source));
        // The target is the only owner of its pixels, so detaching must not move them.
        EXPECT_EQ(target.constBits(), bits) << "drawn where it was";
        EXPECT_EQ(target.cacheKey(), key + 1) << "detached once, before the bands";
    }
}

TEST_F(SmoothScale, TheSameWorkersDrawEveryPicture) {
    const QImage source = Noise(2000, 1400, 9);
    QImage target(1100, 900, QImage::Format_RGB32);
    ASSERT_TRUE(rt::DrawSmoothScaled(target, QRect(0, 0, 1100, 900), source));
    const std::set<std::string> workers = BandWorkerThreads();
    // The calling thread draws a band itself, hence one less: 990,000 pixels make three bands and
    // need two workers. Earlier tests in the same process may have left more.
    EXPECT_GE(workers.size(), size_t(rt::SmoothScaleThreads(1100 * 900) - 1)) << "alive after the picture";
    // The shift leaves at least 1081 x 881 pixels on the target, still three bands, so no round
    // needs more workers.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(rt::DrawSmoothScaled(target, QRect(-i, i, 1100, 900), source));
    // Compares thread ids, not counts, so a worker that ended and was replaced shows too.
    EXPECT_EQ(BandWorkerThreads(), workers) << "no thread started or ended since";
}

}  // namespace
