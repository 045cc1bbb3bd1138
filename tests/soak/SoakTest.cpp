// Long runs on the real main window: many tilings back to back and many
// pictures previewed into a slot keep resident memory flat. Each case is its own
// process, so in the sanitizer build LeakSanitizer checks it at exit as well.
#include <malloc.h>

#include <QFile>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "../dialog/DialogFixture.h"
#include "MemoryTrend.h"
#include "runtime/DoEvents.h"
#include "runtime/Random.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"
#include "support/TestPictures.h"

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif

#ifdef SOAK_UNDER_ASAN
// From the sanitizer run time (GCC ships no header for it): bytes allocated and not yet freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace dialogtest {
namespace {

// Blocks of a picture's size go straight back to the system when freed. By
// default the allocator raises its thresholds after the first such block and
// then keeps up to twice its size of freed memory at the top of each thread's
// heap, so resident memory would swing by a picture's worth with no block held.
const bool kBigBlocksGoBack = [] {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    return true;
}();

// VmRSS of this process, in kB. Freed heap goes back to the system first: the
// allocator keeps some of a photo's freed pages, which is no leak.
long ResidentKb() {
    malloc_trim(0);
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// The heap in use, in kB: malloc's own count, or under AddressSanitizer the
// sanitizer's, since its quarantine keeps freed blocks resident for a while.
long HeapInUseKb() {
#ifdef SOAK_UNDER_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
#endif
}

// What the process holds. A leak grows the heap in use, or the count of big
// pixel buffers, which are mappings of their own. Resident memory also moves
// by a megabyte or so as the heap's free space is laid out anew; it stays
// bounded.
struct Held {
    long residentKb = ResidentKb();
    long heapKb = HeapInUseKb();
    int pixelMappings = rt::LivePixelMappingsForTests();
};

// The trend of the heap in use over the whole series must stay under this.
constexpr double kMaxTrendPercent = 5.0;
// Resident memory moves by a few percent without a leak; one photo's pixels
// kept (12 MB for the 2000 x 1500 one, a quarter of what the process holds) show.
// Judged on the levels it holds for two samples or more: on a busy machine one
// sample now and then lies a picture's worth off, with the next back.
constexpr double kMaxResidentSpreadPercent = 20.0;

void ExpectNoTrend(const char* what, const std::vector<Held>& held) {
    ASSERT_GE(held.size(), 10u) << what;
    std::vector<double> resident, heap, mappings;
    for (const Held& h : held) {
        ASSERT_GT(h.residentKb, 0) << "no VmRSS in /proc/self/status";
        resident.push_back(double(h.residentKb));
        heap.push_back(double(h.heapKb));
        mappings.push_back(double(h.pixelMappings));
    }
    const auto [least, most] = std::minmax_element(resident.begin(), resident.end());
    const double spread = 100.0 * (*most - *least) / *least;
    const double lastingSpread = soak::LastingSpreadPercent(resident);
    const double heapTrend = soak::TrendGrowthPercent(heap);
    // Mappings are few: their trend as a count over the series.
    const double mappingTrend = soak::TrendOverSeries(mappings);
    std::printf("%s, %zu samples: resident %.0f to %.0f kB (%.1f %% apart, levels held %.1f %% apart); "
                "heap in use %ld -> %ld kB, trend %+.2f %%; big pixel buffers %d -> %d, trend %+.1f\n",
                what, held.size(), *least, *most, spread, lastingSpread, held.front().heapKb, held.back().heapKb,
                heapTrend,
                held.front().pixelMappings, held.back().pixelMappings, mappingTrend);
    EXPECT_LT(heapTrend, kMaxTrendPercent) << what;
    EXPECT_LT(mappingTrend, 1.0) << what;
#ifdef SOAK_UNDER_ASAN
    // The sanitizer's quarantine keeps freed blocks resident (up to 256 MB),
    // so resident memory says nothing here; the heap's trend above still does.
    std::printf("%s: resident memory not judged under AddressSanitizer (its quarantine holds freed blocks)\n", what);
#else
    EXPECT_LT(lastingSpread, kMaxResidentSpreadPercent) << what;
#endif
}

// ---- The judge ----

// 30 samples around 48 MB, wobbling by up to 3.5 %, as resident memory did over
// 10,000 previews, and growing by perSample percent of the start each sample.
std::vector<double> WobblingSeries(double perSample = 0) {
    const double wobble[] = {0, 2.1, -1.4, 3.5, -0.7, 1.2, -3.5, 0.4, 2.8, -2.2};
    std::vector<double> samples;
    for (int i = 0; i < 30; ++i) samples.push_back(48000 * (1 + (perSample * i + wobble[i % 10]) / 100));
    return samples;
}

struct TrendCase {
    const char* name;
    double perSample;          // growth per sample, in percent of the start
    double lastTwoRaisedBy;    // in percent: samples taken while the machine was busy
    bool leak;
};

void PrintTo(const TrendCase& c, std::ostream* os) { *os << c.name; }

class TrendJudge : public testing::TestWithParam<TrendCase> {};

TEST_P(TrendJudge, TellsALeakFromNoiseAndABusyMomentAtTheEnd) {
    const TrendCase c = GetParam();
    std::vector<double> samples = WobblingSeries(c.perSample);
    samples[28] *= 1 + c.lastTwoRaisedBy / 100;
    samples[29] *= 1 + c.lastTwoRaisedBy / 100;
    const double trend = soak::TrendGrowthPercent(samples);
    if (c.leak)
        EXPECT_GE(trend, kMaxTrendPercent);
    else
        EXPECT_LT(trend, kMaxTrendPercent);
}

INSTANTIATE_TEST_SUITE_P(Series, TrendJudge,
                         testing::Values(TrendCase{"Flat", 0, 0, false}, TrendCase{"FlatWithABusyEnd", 0, 8, false},
                                         TrendCase{"SlowLeak", 0.25, 0, true},
                                         TrendCase{"LeakHiddenByALowEnd", 0.3, -8, true}),
                         [](const testing::TestParamInfo<TrendCase>& info) { return info.param.name; });

struct SpreadCase {
    const char* name;
    std::vector<std::pair<int, double>> moved;  // which samples, by how much in percent
    bool apart;
};

void PrintTo(const SpreadCase& c, std::ostream* os) { *os << c.name; }

class SpreadJudge : public testing::TestWithParam<SpreadCase> {};

TEST_P(SpreadJudge, CountsLevelsHeldForTwoSamplesAndNotOneSampleOff) {
    const SpreadCase c = GetParam();
    std::vector<double> samples = WobblingSeries();
    for (const auto& [i, by] : c.moved) samples[size_t(i)] *= 1 + by / 100;
    const double spread = soak::LastingSpreadPercent(samples);
    if (c.apart)
        EXPECT_GE(spread, kMaxResidentSpreadPercent) << spread;
    else
        EXPECT_LT(spread, kMaxResidentSpreadPercent) << spread;
}

// One sample off by a picture's worth is a busy moment; two in a row, or a
// level kept from some sample on, is memory held.
INSTANTIATE_TEST_SUITE_P(
    Series, SpreadJudge,
    testing::Values(SpreadCase{"Flat", {}, false}, SpreadCase{"OneSampleUp", {{12, 25}}, false},
                    SpreadCase{"OneSampleDown", {{7, -16}}, false}, SpreadCase{"FirstSampleUp", {{0, 30}}, false},
                    SpreadCase{"LastSampleDown", {{29, -20}}, false},
                    SpreadCase{"OneUpAndALaterOneDown", {{5, 16}, {20, -16}}, false},
                    SpreadCase{"TwoSamplesUp", {{12, 25}, {13, 25}}, true},
                    SpreadCase{"LastTwoUp", {{28, 25}, {29, 25}}, true},
                    SpreadCase{"KeptFromTheMiddleOn",
                               {{15, 25}, {16, 25}, {17, 25}, {18, 25}, {19, 25}, {20, 25}, {21, 25}, {22, 25},
                                {23, 25}, {24, 25}, {25, 25}, {26, 25}, {27, 25}, {28, 25}, {29, 25}},
                               true}),
    [](const testing::TestParamInfo<SpreadCase>& info) { return info.param.name; });

using SoakTest = DialogTest;

// ---- Tiling ----

TEST_F(SoakTest, FiftyTilingRunsStoppedByAClickKeepMemoryFlat) {
    rt::SetRandomSeedForTests(8u);
    int pumped = 0, clickAt = 0;
    rt::SetDoEventsHookForTests([&] {
        if (++pumped == clickAt)
            QTest::mouseClick(rt::WidgetOf(&window->Picture3()), Qt::LeftButton, {}, QPoint(400, 300));
    });

    std::vector<Held> held;
    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE(run);
        pumped = 0;
        clickAt = 100 + (run * 37) % 100;  // somewhere in passes 21 to 40
        QTest::mouseClick(rt::WidgetOf(&window->cmdTiling()), Qt::LeftButton);
        // The click ended the run after its pass, with the buttons back on.
        ASSERT_EQ(pumped, (clickAt + 4) / 5 * 5);
        ASSERT_TRUE(window->cmdTiling().Enabled());
        ASSERT_TRUE(window->Picture3().Visible());
        // The first run warms up what every run uses once.
        if (run > 1) held.push_back(Held());
    }
    ExpectNoTrend("after runs 2 to 50", held);
    rt::SetDoEventsHookForTests(nullptr);
    rt::SetRandomSeedForTests(std::nullopt);
    EXPECT_TRUE(messages.empty());
}

// ---- Previews ----

struct Sample {
    const char* name;
    int width, height;
    const char* format;  // nullptr: GIF
};

// Two photo-sized pictures, so that one kept copy per load would show at once.
const Sample kSamples[] = {
    {"anim.gif", 320, 240, nullptr},
    {"photo.jpg", 2000, 1500, "JPEG"},
    {"scan.bmp", 1600, 1200, "BMP"},
    {"small.bmp", 40, 20, "BMP"},
    {"wide.jpg", 900, 300, "JPEG"},
};

constexpr int kOpenings = 10;
// OK, the close box and cancel have each ended an opening by then.
constexpr int kWarmUpOpenings = 4;
constexpr int kLoadsPerOpening = 50;

TEST_F(SoakTest, PreviewingHundredsOfPicturesIntoASlotKeepsMemoryFlat) {
    const std::string photos = MakeFolder(A + "/photos");
    for (const Sample& s : kSamples) {
        const QString path = QString::fromStdString(photos + "/" + s.name);
        const QImage image = testpics::Gradient(s.width, s.height);
        if (s.format) {
            ASSERT_FALSE(testpics::Write(image, path, s.format).empty()) << s.name;
        } else {
            WriteBytes(path.toStdString(), testpics::EncodeGif(image).toStdString());
        }
    }
    window->DefDir = photos;
    window->bPrev = true;

    const int slot = 2;
    int loads = 0;
    QSize lastLoaded;
    std::vector<Held> held;
    for (int opening = 1; opening <= kOpenings; ++opening) {
        InDialog(slot, [&](frmSelImage& d) {
            ASSERT_EQ(d.File1().Path(), photos);
            ASSERT_EQ(d.File1().ListCount(), int(std::size(kSamples)));
            std::map<std::string, QSize> sizeOf;
            for (const Sample& s : kSamples) sizeOf[s.name] = QSize(s.width, s.height);
            for (int i = 0; i < kLoadsPerOpening; ++i, ++loads) {
                // In turn, so that every click selects another entry.
                const int row = i % d.File1().ListCount();
                ClickEntry(rt::WidgetOf(d.File1()), row);
                AwaitPreviews();
                const rt::Picture shown = window->picSrc(slot).Picture();
                const QSize expected = sizeOf.at(d.File1().List(row));
                ASSERT_EQ(QSize(shown.PixelWidth(), shown.PixelHeight()), expected) << "load " << loads;
                lastLoaded = expected;
                // The first openings warm up what each way out uses once (the second
                // decoding thread, the message and cursor paths): measure after them.
                // Measured with the photo read ahead finished and delivered: on a busy
                // machine it may still be decoding after the preview shows, holding a
                // buffer that another sample would not.
                if (opening > kWarmUpOpenings && i % 10 == 9) {
                    rt::WaitForDecodesForTests();
                    QCoreApplication::processEvents();
                    held.push_back(Held());
                }
            }
            // Every way out leaves the slot with the last file previewed (cancel
            // puts back what the previous opening left, the same file).
            if (opening == 1 || opening % 3 == 0) {
                QTest::mouseClick(rt::WidgetOf(&d.cmdOK()), Qt::LeftButton);
            } else if (opening % 3 == 1) {
                QTest::mouseClick(rt::WidgetOf(&d.cmdNG()), Qt::LeftButton);
            } else {
                rt::WidgetOf(d).close();
            }
            EXPECT_FALSE(d.Loaded());
        }, opening % 2 ? Box::Preview : Box::BlueCopy);
        const rt::Picture kept = window->picSrc(slot).Picture();
        ASSERT_EQ(QSize(kept.PixelWidth(), kept.PixelHeight()), lastLoaded);
    }
    EXPECT_EQ(loads, kOpenings * kLoadsPerOpening);
    ExpectNoTrend("every 10 previews after the warm-up openings", held);
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace dialogtest
