// Long runs on the real main window: many tilings back to back and many
// pictures previewed into a slot keep resident memory flat. Each case is its own
// process, so in the sanitizer build LeakSanitizer checks it at exit as well.
#include <malloc.h>

#include <QFile>
#include <QTest>
#include <cstdio>
#include <map>
#include <string>

#include "../dialog/DialogFixture.h"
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

// What the process holds: resident memory, and under AddressSanitizer the heap
// in use as well, since its quarantine keeps freed blocks resident for a while.
struct Held {
    long residentKb = ResidentKb();
#ifdef SOAK_UNDER_ASAN
    long heapKb = long(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
};

double Growth(long first, long last) { return 100.0 * double(last - first) / double(first); }

void ExpectFlat(const char* what, const Held& first, const Held& last) {
    std::printf("%s: resident %ld kB -> %ld kB (%+.2f %%)\n", what, first.residentKb, last.residentKb,
                Growth(first.residentKb, last.residentKb));
    ASSERT_GT(first.residentKb, 0) << "no VmRSS in /proc/self/status";
#ifdef SOAK_UNDER_ASAN
    // The quarantine and the shadow memory make resident memory say little here;
    // the heap in use is what a leak would grow.
    std::printf("%s: heap in use %ld kB -> %ld kB (%+.2f %%)\n", what, first.heapKb, last.heapKb,
                Growth(first.heapKb, last.heapKb));
    EXPECT_LT(Growth(first.heapKb, last.heapKb), 5.0) << what;
#else
    EXPECT_LT(Growth(first.residentKb, last.residentKb), 5.0) << what;
#endif
}

using SoakTest = DialogTest;

// ---- Tiling ----

TEST_F(SoakTest, FiftyTilingRunsStoppedByAClickKeepMemoryFlat) {
    rt::SetRandomSeedForTests(8u);
    int pumped = 0, clickAt = 0;
    rt::SetDoEventsHookForTests([&] {
        if (++pumped == clickAt)
            QTest::mouseClick(rt::WidgetOf(&window->Picture3()), Qt::LeftButton, {}, QPoint(400, 300));
    });

    Held first;
    for (int run = 1; run <= 50; ++run) {
        SCOPED_TRACE(run);
        pumped = 0;
        clickAt = 100 + (run * 37) % 100;  // somewhere in passes 21 to 40
        QTest::mouseClick(rt::WidgetOf(&window->cmdTiling()), Qt::LeftButton);
        // The click ended the run after its pass, with the buttons back on.
        ASSERT_EQ(pumped, (clickAt + 4) / 5 * 5);
        ASSERT_TRUE(window->cmdTiling().Enabled());
        ASSERT_TRUE(window->Picture3().Visible());
        if (run == 1) first = Held();
    }
    ExpectFlat("after run 1 vs after run 50", first, Held());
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
    Held first;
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
        // The first openings warm up what each way out uses once (the second
        // decoding thread, the message and cursor paths): measure from the
        // opening after all three ways out have run.
        if (opening == kWarmUpOpenings) first = Held();
    }
    EXPECT_EQ(loads, kOpenings * kLoadsPerOpening);
    ExpectFlat("after the warm-up openings vs after all", first, Held());
    EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace dialogtest
