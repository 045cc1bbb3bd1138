// Big pixel buffers: their own aligned mappings, advised for huge pages or not,
// mapped ahead of a writer on another thread, given back when the last image
// using them goes, and ordinary images otherwise.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <QFile>
#include <QPainter>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "runtime/PixelBuffer.h"
#include "support/TestSeams.h"

namespace {

constexpr uintptr_t kTwoMegabytes = 2 * 1024 * 1024;

bool Mapped(const void* address) {
    unsigned char resident = 0;
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t(4095));
    return ::mincore(page, 1, &resident) == 0;
}

// The process's mappings, each as its first and its last byte plus one.
std::vector<std::pair<uintptr_t, uintptr_t>> Mappings() {
    std::vector<std::pair<uintptr_t, uintptr_t>> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        uintptr_t low = 0, high = 0;
        char dash = 0;
        if (fields >> std::hex >> low >> dash >> high) mappings.emplace_back(low, high);
    }
    return mappings;
}

// Whether one mapping still spans all of [start, start + bytes). Once freed,
// the address may soon be handed to another mapping (a thread's arena, say),
// which mincore cannot tell from ours; one as large in the same place is ours.
bool MappedWhole(const void* start, size_t bytes) {
    const auto from = reinterpret_cast<uintptr_t>(start);
    for (const auto& [low, high] : Mappings())
        if (low <= from && from + bytes <= high) return true;
    return false;
}

// The end of the mapping that starts at address, 0 when there is none.
uintptr_t MappingEnd(const void* address) {
    for (const auto& [low, high] : Mappings())
        if (low == reinterpret_cast<uintptr_t>(address)) return high;
    return 0;
}

// The VmFlags line of the mapping that starts at address, "" when there is none.
std::string VmFlagsOf(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    std::ostringstream start;
    start << std::hex << reinterpret_cast<uintptr_t>(address) << '-';
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        // A mapping's first line starts with its address in lower-case hex; its fields with a capital.
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || (line[0] >= 'a' && line[0] <= 'f')))
            inside = line.rfind(start.str(), 0) == 0;
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return "";
}

struct Case {
    const char* what;
    int width, height;
    QImage::Format format;
    qsizetype bytesPerLine;
    bool mapped;
};

TEST(PixelBuffer, SizeFormatRowsAndWhereTheMemoryComesFrom) {
    const Case cases[] = {
        {"small RGB32 stays an ordinary image", 100, 100, QImage::Format_RGB32, 400, false},
        {"just under the threshold", 1024, 1023, QImage::Format_RGB32, 4096, false},
        {"4 MB exactly", 1024, 1024, QImage::Format_RGB32, 4096, true},
        {"photo-sized, premultiplied", 6000, 4000, QImage::Format_ARGB32_Premultiplied, 24000, true},
        {"16 bits, odd width: rows rounded up to 4 bytes", 2049, 1100, QImage::Format_RGB16, 4100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = rt::LivePixelMappingsForTests();
        QImage image = rt::NewPixelBuffer(c.width, c.height, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(image.bytesPerLine(), c.bytesPerLine);
        EXPECT_TRUE(image.isDetached());  // painting into it must not copy it first
        EXPECT_EQ(rt::LivePixelMappingsForTests(), before + (c.mapped ? 1 : 0));
        if (c.mapped) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(image.constBits()) % kTwoMegabytes, 0u);
        }
        // Every row, the last byte included, is ours to write.
        const uchar* bits = image.constBits();
        image.fill(0x12345678u);
        EXPECT_EQ(image.constBits(), bits);
        EXPECT_EQ(image.constScanLine(c.height - 1)[c.bytesPerLine - 1], image.constScanLine(0)[c.bytesPerLine - 1]);
    }
}

TEST(PixelBuffer, PaintsAndReadsLikeAnyImage) {
    const int before = rt::LivePixelMappingsForTests();
    QImage image = rt::NewPixelBuffer(2000, 1500);
    ASSERT_EQ(rt::LivePixelMappingsForTests(), before + 1);
    image.fill(qRgb(0, 0, 255));
    {
        QPainter painter(&image);
        painter.fillRect(QRect(1990, 1490, 10, 10), qRgb(255, 255, 0));
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1989, 1499), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(1990, 1490), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(1999, 1499), qRgb(255, 255, 0));
}

TEST(PixelBuffer, TheMappingGoesWithTheLastImageUsingIt) {
    const int before = rt::LivePixelMappingsForTests();
    const uchar* bits = nullptr;
    {
        QImage image = rt::NewPixelBuffer(3000, 2000);
        image.fill(0xFF0000FFu);
        bits = image.constBits();
        ASSERT_EQ(rt::LivePixelMappingsForTests(), before + 1);
        {
            const QImage shared = image;  // a picture sharing the box's pixels
            QImage written = image;
            written.setPixel(0, 0, 0xFF00FF00u);  // writing a copy detaches it into memory of its own
            EXPECT_NE(written.constBits(), bits);
            EXPECT_EQ(image.pixel(0, 0), 0xFF0000FFu);
            image = QImage();
            EXPECT_TRUE(Mapped(bits)) << "still used by a copy";
            EXPECT_EQ(shared.pixel(2999, 1999), 0xFF0000FFu);
        }
        EXPECT_EQ(rt::LivePixelMappingsForTests(), before);
    }
    EXPECT_FALSE(Mapped(bits));
    EXPECT_FALSE(Mapped(bits + 3000 * 2000 * 4 - 1));
}

TEST(PixelBuffer, FallsBackToAnOrdinaryImageWhenMappingFails) {
    const int before = rt::LivePixelMappingsForTests();
    rt::SetPixelMappingFailsForTests(true);
    QImage image = rt::NewPixelBuffer(3000, 2000);
    rt::SetPixelMappingFailsForTests(false);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(3000, 2000));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(rt::LivePixelMappingsForTests(), before);
    image.fill(0xFF102030u);
    EXPECT_EQ(image.pixel(2999, 1999), 0xFF102030u);
}

TEST(PixelBuffer, SizesNoImageCanHaveGiveANullImage) {
    const int before = rt::LivePixelMappingsForTests();
    EXPECT_TRUE(rt::NewPixelBuffer(0, 100).isNull());
    EXPECT_TRUE(rt::NewPixelBuffer(100, -1).isNull());
    EXPECT_TRUE(rt::NewPixelBuffer(INT_MAX, INT_MAX).isNull());
    EXPECT_EQ(rt::LivePixelMappingsForTests(), before);
}

// Waits for what the page helper does on its own thread; false after a minute.
bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool AllResident(const uchar* start, size_t bytes) {
    const size_t pages = (bytes + 4095) / 4096;
    std::vector<unsigned char> resident(pages);
    if (::mincore(const_cast<uchar*>(start), bytes, resident.data()) != 0) return false;
    for (const unsigned char r : resident)
        if (!(r & 1)) return false;
    return true;
}

TEST(PixelBuffer, PagesAheadOfTheRowsAreMappedWithoutChangingWhatTheWriterWrote) {
    rt::SetPagesAheadForTests(true);
    QImage image = rt::NewPixelBuffer(4000, 3000);  // 48 MB: 23 steps of 2 MB
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const int64_t before = rt::PagesPopulatedAheadForTests();
    rt::MapPagesAheadOfRows(image);
    // The writer goes on meanwhile, row after row, as a decode does.
    for (int y = 0; y < 3000; ++y) std::memset(bits + y * bytesPerLine, y % 251, size_t(bytesPerLine));
    ASSERT_TRUE(WaitFor([&] { return rt::PagesPopulatedAheadForTests() - before >= 4000 * 3000 * 4 - 2 * 1024 * 1024; }))
        << "the helper mapped " << rt::PagesPopulatedAheadForTests() - before << " bytes";
    EXPECT_TRUE(AllResident(bits, size_t(bytesPerLine) * 3000));
    int wrong = 0;
    for (int y = 0; y < 3000; ++y)
        for (qsizetype x = 0; x < bytesPerLine; x += 997) wrong += bits[y * bytesPerLine + x] != y % 251;
    EXPECT_EQ(wrong, 0);
}

// Bytes of [start, start + bytes) that are mapped, in 4 KB pages.
size_t ResidentBytes(const uchar* start, size_t bytes) {
    const size_t pages = (bytes + 4095) / 4096;
    std::vector<unsigned char> resident(pages);
    if (::mincore(const_cast<uchar*>(start), bytes, resident.data()) != 0) return 0;
    size_t count = 0;
    for (const unsigned char r : resident) count += r & 1;
    return count * 4096;
}

TEST(PixelBuffer, PagesAheadOfAWriterThatSaysWhereItIsAreMappedWithoutChangingWhatItWrote) {
    rt::SetPagesAheadForTests(true);
    QImage image = rt::NewPixelBuffer(4000, 3000);  // 48 MB, rows of 16,000 bytes
    uchar* bits = image.bits();
    const size_t total = size_t(image.sizeInBytes());
    {
        rt::PagesAheadOfWriter ahead(image);
        for (int y = 0; y < 3000; y += 16) {
            ahead.RowsWritten(y);
            for (int row = y; row < std::min(y + 16, 3000); ++row) std::memset(bits + row * 16000, row % 251, 16000);
        }
    }
    EXPECT_TRUE(AllResident(bits, total));
    int wrong = 0;
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 16000; x += 997) wrong += bits[y * 16000 + x] != y % 251;
    EXPECT_EQ(wrong, 0);
}

// A refused or cancelled decode: its writer stops, and with it the helper.
TEST(PixelBuffer, AStoppedWritersPagesAreMappedNoMoreAndItsBufferGoesWithItsImage) {
    rt::SetPagesAheadForTests(true);
    const int before = rt::LivePixelMappingsForTests();
    const uchar* bits = nullptr;
    const size_t total = size_t(8000) * 6000 * 4;  // 192 MB
    {
        const QImage image = rt::NewPixelBuffer(8000, 6000);
        bits = image.constBits();
        { const rt::PagesAheadOfWriter ahead(image); }
        const size_t residentWhenStopped = ResidentBytes(bits, total);
        // The helper takes buffers in turn: once another one is mapped whole, it
        // has seen the stop.
        const QImage other = rt::NewPixelBuffer(2048, 1024);
        rt::MapPagesAheadOfRows(other);
        ASSERT_TRUE(WaitFor([&] { return AllResident(other.constBits(), size_t(other.sizeInBytes())); }));
        EXPECT_EQ(ResidentBytes(bits, total), residentWhenStopped) << "the helper went on after its writer stopped";
    }
    EXPECT_EQ(rt::LivePixelMappingsForTests(), before);
    EXPECT_TRUE(WaitFor([&] { return !MappedWhole(bits, total); })) << "the stopped writer's buffer is still mapped";
}

TEST(PixelBuffer, ABufferReleasedWhileItsPagesAreMappedAheadGoesAtOnce) {
    rt::SetPagesAheadForTests(true);
    const int before = rt::LivePixelMappingsForTests();
    const uchar* bits = nullptr;
    {
        const QImage image = rt::NewPixelBuffer(8000, 6000);  // 192 MB
        bits = image.constBits();
        rt::MapPagesAheadOfRows(image);
    }
    EXPECT_EQ(rt::LivePixelMappingsForTests(), before);
    EXPECT_TRUE(WaitFor([&] { return !MappedWhole(bits, size_t(8000) * 6000 * 4); }))
        << "the memory is still mapped";
}

TEST(PixelBuffer, MappingAheadOfAnOrdinaryImageDoesNothing) {
    rt::SetPagesAheadForTests(true);
    QImage small(100, 100, QImage::Format_RGB32);
    small.fill(0xFF123456u);
    rt::MapPagesAheadOfRows(small);
    rt::MapPagesAheadOfRows(QImage());
    EXPECT_EQ(small.pixel(99, 99), 0xFF123456u);
}

TEST(PixelBuffer, HugePagesAreAdvisedAsChosen) {
    QFile setting("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!setting.open(QIODevice::ReadOnly)) GTEST_SKIP() << "this kernel has no transparent huge pages";
    if (setting.readAll().contains("[never]")) GTEST_SKIP() << "transparent huge pages are switched off here";
    const char* const chosen = rt::kHugePixelPages ? " hg " : " nh ";
    const struct {
        const char* what;
        std::optional<bool> huge;
        bool rested;
        const char* flag;
    } cases[] = {
        {"huge pages", true, false, " hg "},
        {"small pages", false, false, " nh "},
        {"as the program chooses, back to back", std::nullopt, false, chosen},
        {"as the program chooses, after a rest", std::nullopt, true, " nh "},
        {"huge pages after a rest", true, true, " hg "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::SetHugePixelPagesForTests(c.huge);
        rt::SetRestedForTests(c.rested);
        const QImage image = rt::NewPixelBuffer(4000, 3000);
        const std::string flags = VmFlagsOf(image.constBits());
        ASSERT_FALSE(flags.empty()) << "no mapping starts at the pixels";
        EXPECT_NE((flags + " ").find(c.flag), std::string::npos) << flags;
        // One mapping, advised alike throughout.
        EXPECT_GE(MappingEnd(image.constBits()), reinterpret_cast<uintptr_t>(image.constBits()) + size_t(image.sizeInBytes()));
    }
    rt::SetHugePixelPagesForTests(std::nullopt);
}

// What decides the kind of pages when no test does: the time since the program
// last gave a big buffer back.
TEST(PixelBuffer, ABufferMadeASecondAfterTheLastWasGivenBackTakesSmallPages) {
    QFile setting("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!setting.open(QIODevice::ReadOnly)) GTEST_SKIP() << "this kernel has no transparent huge pages";
    if (setting.readAll().contains("[never]")) GTEST_SKIP() << "transparent huge pages are switched off here";
    if (!rt::kHugePixelPages) GTEST_SKIP() << "big buffers never take huge pages";
    const auto given = std::chrono::steady_clock::now();
    { const QImage first = rt::NewPixelBuffer(4000, 3000); }  // made and given back at once
    {
        const QImage next = rt::NewPixelBuffer(4000, 3000);
        const std::string flags = VmFlagsOf(next.constBits());
        // A machine stalled for a second here would rightly give small pages.
        if (std::chrono::steady_clock::now() - given < std::chrono::milliseconds(900)) {
            EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << "right after a buffer went: " << flags;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const QImage rested = rt::NewPixelBuffer(4000, 3000);
    const std::string flags = VmFlagsOf(rested.constBits());
    EXPECT_NE((flags + " ").find(" nh "), std::string::npos) << "1.1 s after the last buffer went: " << flags;
}

TEST(PixelBuffer, OnceAHugePageComesSlowerThanSmallPagesTheRestOfTheBufferTakesSmallOnes) {
    QFile setting("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!setting.open(QIODevice::ReadOnly)) GTEST_SKIP() << "this kernel has no transparent huge pages";
    if (setting.readAll().contains("[never]")) GTEST_SKIP() << "transparent huge pages are switched off here";
    const struct {
        const char* what;
        int64_t stepNs;
        bool restSmall;
    } cases[] = {
        {"0.2 ms per 2 MB, as fresh huge pages cost", 200'000, false},
        {"1 ms, as much as its small pages", 1'000'000, false},
        {"1.2 ms, more than its small pages", 1'200'000, true},
        {"5 ms, memory the host must supply anew", 5'000'000, true},
    };
    rt::SetPagesAheadForTests(true);
    rt::SetRestedForTests(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::SetPageHelperStepCostForTests(c.stepNs);
        QImage image = rt::NewPixelBuffer(4000, 3000);  // 48 MB: 23 steps of 2 MB
        const uchar* bits = image.constBits();
        const int64_t before = rt::PagesPopulatedAheadForTests();
        rt::MapPagesAheadOfRows(image);
        ASSERT_TRUE(WaitFor([&] { return rt::PagesPopulatedAheadForTests() - before >= 4000 * 3000 * 4 - 2 * 1024 * 1024; }));
        const auto start = reinterpret_cast<uintptr_t>(bits);
        EXPECT_NE((VmFlagsOf(bits) + " ").find(" hg "), std::string::npos) << VmFlagsOf(bits);
        if (c.restSmall) {
            // The first step, which showed it, stays a huge page.
            EXPECT_EQ(MappingEnd(bits), start + kTwoMegabytes);
            const std::string rest = VmFlagsOf(bits + kTwoMegabytes);
            EXPECT_NE((rest + " ").find(" nh "), std::string::npos) << rest;
            EXPECT_GE(MappingEnd(bits + kTwoMegabytes), start + size_t(image.sizeInBytes()));
        } else {
            EXPECT_GE(MappingEnd(bits), start + size_t(image.sizeInBytes()));
        }
        // What the pages hold is the writer's, either way.
        image.fill(0x00ABCDEFu);
        EXPECT_EQ(image.pixel(3999, 2999), 0xFFABCDEFu);
    }
    rt::SetPageHelperStepCostForTests(std::nullopt);
    rt::SetPagesAheadForTests(std::nullopt);
}

// The kind of pages is settled before the writer writes a row: it faults none
// of the slow huge pages itself.
TEST(PixelBuffer, AWritersBufferHasItsKindOfPagesSettledBeforeItsFirstRow) {
    QFile setting("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!setting.open(QIODevice::ReadOnly)) GTEST_SKIP() << "this kernel has no transparent huge pages";
    if (setting.readAll().contains("[never]")) GTEST_SKIP() << "transparent huge pages are switched off here";
    rt::SetPagesAheadForTests(true);
    const struct {
        const char* what;
        bool rested;
        int64_t stepNs;
        size_t mappedFirst;  // by the writer's own thread
        bool restSmall;
    } cases[] = {
        {"fresh huge pages", false, 200'000, kTwoMegabytes, false},
        {"huge pages the host must supply", false, 5'000'000, kTwoMegabytes, true},
        {"small pages after a rest", true, 1'000'000, 512 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::SetRestedForTests(c.rested);
        rt::SetPageHelperStepCostForTests(c.stepNs);
        QImage image = rt::NewPixelBuffer(4000, 3000);
        const uchar* bits = image.constBits();
        const auto start = reinterpret_cast<uintptr_t>(bits);
        const rt::PagesAheadOfWriter ahead(image);
        // No wait: the writer's first rows come now.
        EXPECT_TRUE(AllResident(bits, c.mappedFirst));
        if (c.rested) {
            const std::string flags = VmFlagsOf(bits);
            EXPECT_NE((flags + " ").find(" nh "), std::string::npos) << flags;
            EXPECT_GE(MappingEnd(bits), start + size_t(image.sizeInBytes()));
        } else if (c.restSmall) {
            EXPECT_EQ(MappingEnd(bits), start + kTwoMegabytes);
            const std::string rest = VmFlagsOf(bits + kTwoMegabytes);
            EXPECT_NE((rest + " ").find(" nh "), std::string::npos) << rest;
        } else {
            EXPECT_GE(MappingEnd(bits), start + size_t(image.sizeInBytes()));
            EXPECT_NE((VmFlagsOf(bits) + " ").find(" hg "), std::string::npos) << VmFlagsOf(bits);
        }
    }
    rt::SetPageHelperStepCostForTests(std::nullopt);
    rt::SetPagesAheadForTests(std::nullopt);
}

// A writer at its first row has caught up with nothing: the helper maps the
// step after the writer's own first one, whatever the pages cost, rather than
// leap past it and leave it to the writer.
TEST(PixelBuffer, AWriterAtItsFirstRowFindsTheStepAfterItsFirstMappedForIt) {
    rt::SetPagesAheadForTests(true);
    const struct {
        const char* what;
        bool rested;
        int64_t stepNs;
    } cases[] = {
        {"huge pages, fresh", false, 200'000},
        {"huge pages the host must supply", false, 5'000'000},
        {"small pages after a rest", true, 1'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rt::SetRestedForTests(c.rested);
        rt::SetPageHelperStepCostForTests(c.stepNs);
        QImage image = rt::NewPixelBuffer(4000, 3000);  // 48 MB: 23 steps of 2 MB
        const uchar* bits = image.constBits();
        const size_t total = size_t(image.sizeInBytes());
        const int64_t before = rt::PagesPopulatedAheadForTests();
        {
            rt::PagesAheadOfWriter ahead(image);
            ahead.RowsWritten(0);
            // The writer stays at its first row until its first step and the
            // helper's steps cover the buffer.
            ASSERT_TRUE(WaitFor([&] { return rt::PagesPopulatedAheadForTests() - before >= int64_t(total); }))
                << "the helper mapped " << rt::PagesPopulatedAheadForTests() - before << " bytes";
        }
        EXPECT_TRUE(AllResident(bits + kTwoMegabytes, kTwoMegabytes)) << "the second step was left to the writer";
    }
}

// In small pages nothing is cleared twice, so a helper that wakes to find the
// writer past its first step maps on from where the writer is, not 4 MB beyond.
TEST(PixelBuffer, InSmallPagesAHelperThatWokeLateMapsOnFromTheWriter) {
    rt::SetPagesAheadForTests(true);
    rt::SetRestedForTests(true);
    QImage image = rt::NewPixelBuffer(4000, 3000);  // rows of 16,000 bytes
    const uchar* bits = image.constBits();
    const size_t total = size_t(image.sizeInBytes());
    {
        rt::PagesAheadOfWriter ahead(image);
        ahead.RowsWritten(64);  // about 1 MB, past the 512 KB the writer mapped itself
        const size_t from = 64 * 16000 / 4096 * 4096 + 4096;
        EXPECT_TRUE(WaitFor([&] { return AllResident(bits + from, total - from); }))
            << ResidentBytes(bits + from, total - from) << " of " << total - from << " bytes mapped after the writer";
    }
}

}  // namespace
