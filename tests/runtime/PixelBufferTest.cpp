// Big pixel buffers: their own aligned mappings, advised for huge pages, given
// back when the last image using them goes, and ordinary images otherwise.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <QFile>
#include <QPainter>
#include <cctype>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/PixelBuffer.h"
#include "support/TestSeams.h"

namespace {

constexpr uintptr_t kTwoMegabytes = 2 * 1024 * 1024;

bool Mapped(const void* address) {
    unsigned char resident = 0;
    void* page = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t(4095));
    return ::mincore(page, 1, &resident) == 0;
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

TEST(PixelBuffer, LargeBuffersAreAdvisedForHugePages) {
    QFile setting("/sys/kernel/mm/transparent_hugepage/enabled");
    if (!setting.open(QIODevice::ReadOnly)) GTEST_SKIP() << "this kernel has no transparent huge pages";
    if (setting.readAll().contains("[never]")) GTEST_SKIP() << "transparent huge pages are switched off here";
    const QImage image = rt::NewPixelBuffer(4000, 3000);
    const std::string flags = VmFlagsOf(image.constBits());
    ASSERT_FALSE(flags.empty()) << "no mapping starts at the pixels";
    EXPECT_NE((flags + " ").find(" hg "), std::string::npos) << flags;
}

}  // namespace
