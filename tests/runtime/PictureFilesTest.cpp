// Reading and writing picture files: what loads, what fails and why, and saves
// that never lose the old file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include "runtime/BitmapWriter.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "support/TestSeams.h"
#include "support/PictureBytes.h"
#include "support/TestPictures.h"

namespace {

// Writes picture files into a temporary folder, loads or saves them with rt::LoadPicture and
// rt::SavePicture, and checks pixels, reasons and what is left on disk. Both calls return a Result
// that is true on success and otherwise carries a Reason. Bitmap builds headers by hand, and
// WithPrecision and WithFrameType patch a real JPEG, so that a file can claim what an encoder
// would not write. The available memory and the write fault are set through test hooks, which must
// go back to -1 before the next test.
struct Files : testing::Test {
    // Made anew for each test and deleted with its contents when the fixture goes.
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    std::string WriteBytes(const char* name, const QByteArray& bytes) const {
        // The file is closed when this function returns, so the caller can load it at once.
        // WriteOnly empties an existing file, which lets loops use one name again.
        QFile file(dir.filePath(name));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns a string.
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
        const rt::Result<rt::Picture> loaded = rt::LoadPicture(path);
        return loaded ? "" : loaded.Reason();
    }
};

using testpics::Encoded;
using testpics::WithOrientation;

// The colour of pixel (x, y) in Bitmap(): red 40x, green 60y, blue 200.
QRgb BitmapColour(int x, int y) { return qRgb(40 * x, 60 * y, 200) & 0xFFFFFF; }

// A bitmap with a headerSize-byte info header, bottom-up rows of BitmapColour
// and, for 32 bits, a zero fourth byte. Depths below 8 get a grey palette;
// compressions other than 0 and 3 get no valid data.
QByteArray Bitmap(int headerSize, int depth, int compression, int width, int height) {
    // A palette entry takes 4 bytes, so 2 bits need 16 bytes and 8 bits 1024. Greater depths have
    // no palette.
    const int paletteSize = depth <= 8 ? (1 << depth) * 4 : 0;
    // Rows are padded to a multiple of 4 bytes: 4 pixels of 24 bits are 96 bits, giving 12 bytes,
    // while 4 pixels of 2 bits still take 4.
    const int stride = (width * depth + 31) / 32 * 4;
    // The file header is 14 bytes; the info header and palette follow it, then the pixels.
    const int offset = 14 + headerSize + paletteSize;
    // Everything not set below stays zero, including the pixel data of depths other than 32.
    QByteArray b(offset + stride * height, '\0');
    // Bitmap fields are little-endian, low byte first. put32 is two put16 calls, low half first.
    auto put16 = [&](int at, uint32_t v) { b[at] = char(v & 0xFF), b[at + 1] = char((v >> 8) & 0xFF); };
    auto put32 = [&](int at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, uint32_t(offset));
    put32(14, uint32_t(headerSize));
    put32(18, uint32_t(width));
    // A positive height means that the rows are stored bottom-up, which the pixel loop below
    // relies on.
    put32(22, uint32_t(height));
    put16(26, 1);
    put16(28, uint32_t(depth));
    put32(30, uint32_t(compression));
    put32(34, uint32_t(stride * height));
    put32(38, 2835);
    put32(42, 2835);
    // Offset 54 is 14 + 40, just past a 40-byte header. In a header that short the masks would
    // overwrite the palette or the pixels.
    if (headerSize >= 56) {
        put32(54, 0x00FF0000), put32(58, 0x0000FF00), put32(62, 0x000000FF);
        put32(66, 0xFF000000);  // alpha
    }
    if (headerSize >= 108) put32(70, 0x73524742);  // sRGB
    for (int i = 0; i < paletteSize / 4; ++i) {
        // Spreads the greys evenly from 0 to 255: with 2 bits they are 0, 85, 170 and 255.
        const char grey = char(i * 255 / ((1 << depth) - 1));
        b[14 + headerSize + i * 4] = b[14 + headerSize + i * 4 + 1] = b[14 + headerSize + i * 4 + 2] = grey;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width && depth == 32; ++x) {
            // The bottom row comes first: with height 3, y = 2 lies at offset itself and y = 0 two
            // strides later.
            const int at = offset + (height - 1 - y) * stride + x * 4;
            const QRgb c = BitmapColour(x, y);
            b[at] = char(qBlue(c)), b[at + 1] = char(qGreen(c)), b[at + 2] = char(qRed(c)), b[at + 3] = 0;
        }
    return b;
}

// The frame header of a JPEG: offset of its marker.
int FrameHeader(const QByteArray& jpeg) {
    // Starts after the two-byte start marker. Every step needs four readable bytes, the marker and
    // its length.
    for (int at = 2; at + 4 < jpeg.size();) {
        const uchar marker = uchar(jpeg[at + 1]);
        // 0xC0 to 0xCF announce frames, except 0xC4, 0xC8 and 0xCC, which mean other things and
        // must be passed over.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return at;
        // The length is big-endian and counts its own two bytes but not the marker's, so a length
        // of 67 moves on by 69.
        at += 2 + (uchar(jpeg[at + 2]) << 8 | uchar(jpeg[at + 3]));
    }
    // The test is marked failed, yet 0 is returned so that callers still index inside the array.
    ADD_FAILURE() << "no frame header";
    return 0;
}

QByteArray WithPrecision(QByteArray jpeg, int bits) {
    // Two marker bytes and two length bytes come before the precision. The array was passed by
    // value, so the caller's JPEG stays as it was.
    jpeg[FrameHeader(jpeg) + 4] = char(bits);
    return jpeg;
}

QByteArray WithFrameType(QByteArray jpeg, int marker) {
    // Just the marker's second byte changes; the data stays that of the original frame type, so a
    // refusal has to come from reading the header.
    jpeg[FrameHeader(jpeg) + 1] = char(marker);
    return jpeg;
}

TEST_F(Files, FailuresCarryAReasonAPersonCanRead) {
    // The files are created while this array is built. The folder's row uses the comma operator to
    // make the folder first and then yield its path. A name of 304 bytes is over the 255 that
    // usual Linux file systems allow.
    const struct {
        const char* name;
        std::string path;
        const char* reason;
    } cases[] = {
        {"missing", Path("nothing-here.bmp"), "ファイルが見つかりません。"},
        {"text named .gif", WriteBytes("notes.gif", "just some words\n"), "BMP、JPEG、GIF のいずれの形式でもありません。"},
        {"empty file", WriteBytes("empty.jpg", {}), "BMP、JPEG、GIF のいずれの形式でもありません。"},
        {"bitmap claiming 60000 x 60000", WriteBytes("huge.bmp", testpics::BmpClaiming(Encoded(testpics::Gradient(), "BMP"), 60000, 60000)),
         "画像が大きすぎます（60000 × 60000 ピクセル。読み込めるのは 1 億 2000 万ピクセルまでです）。"},
        {"a folder", (QDir(dir.path()).mkdir("photo.jpg"), Path("photo.jpg")), "フォルダーは画像として開けません。"},
        {"name too long", Path(std::string(300, 'a').append(".bmp").c_str()), "ファイル名が長すぎます。"},
        {"2-bit bitmap", WriteBytes("two.bmp", Bitmap(40, 2, 0, 4, 2)), "この形式の画像には対応していません。"},
        {"bitmap holding a PNG", WriteBytes("png.bmp", Bitmap(40, 24, 5, 4, 2)), "この形式の画像には対応していません。"},
        {"12-bit JPEG", WriteBytes("twelve.jpg", WithPrecision(Encoded(testpics::Gradient(16, 16), "JPEG", 90), 12)),
         "この形式の画像には対応していません。"},
        {"lossless JPEG", WriteBytes("lossless.jpg", WithFrameType(Encoded(testpics::Gradient(16, 16), "JPEG", 90), 0xC3)),
         "この形式の画像には対応していません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // LoadFailure returns "" for success, so a row with an empty reason could not tell failing
        // from loading.
        ASSERT_STRNE(c.reason, "") << "every row names its reason";
        const std::string reason = LoadFailure(c.path);
        ASSERT_FALSE(reason.empty()) << "loaded";
        EXPECT_EQ(reason, c.reason);
    }
}

// The limit is 120,000,000 pixels itself: a picture of exactly that many is not
// too large (with little memory free it is refused for that instead, before any
// pixel is allocated), one more row is.
TEST_F(Files, APictureOfExactlyTheLargestSizeIsNotTooLarge) {
    // 64 << 20 is 64 MiB, or 67,108,864 bytes, too little for 120 million pixels even at one byte
    // each. The "at" files thus pass the size limit and stop at the memory check.
    rt::SetAvailableMemoryForTests(64 << 20);
    const QByteArray bmp = Encoded(testpics::Gradient(), "BMP");
    const QByteArray jpeg = Encoded(testpics::Gradient(16, 16), "JPEG", 90);
    // 12000 x 10000 is exactly 120,000,000, and one more row makes 120,012,000. The "past" files
    // are short of memory too, so their reason shows that the size is checked first.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"at.bmp", testpics::BmpClaiming(bmp, 12000, 10000), "メモリが足りないため読み込めません"},
        {"past.bmp", testpics::BmpClaiming(bmp, 12000, 10001), "画像が大きすぎます（12000 × 10001 ピクセル。"},
        {"at.jpg", testpics::JpegClaiming(jpeg, 12000, 10000), "メモリが足りないため読み込めません"},
        {"past.jpg", testpics::JpegClaiming(jpeg, 12000, 10001), "画像が大きすぎます（12000 × 10001 ピクセル。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reason = LoadFailure(WriteBytes(c.name, c.bytes));
        // The rows hold just the start of each message, so this searches instead of comparing the
        // whole text.
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
    // The setting outlives this test, so it is taken back here.
    rt::SetAvailableMemoryForTests(-1);
}

TEST_F(Files, AFileWeMayNotReadSaysSo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permission bits";
    const std::string path = WriteBytes("secret.bmp", Encoded(testpics::Gradient(4, 4), "BMP"));
    // Takes away every permission. The folder can still be deleted afterwards, since removing a
    // file needs rights on its folder, not on the file.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(LoadFailure(path), "読み取り権限がありません。");
}

// 32-bit bitmaps with V4 and V5 headers declare their fourth byte alpha; many
// programs leave it zero. All zero means opaque; any other alpha is kept.
TEST_F(Files, ThirtyTwoBitBitmapsWhoseAlphaIsAllZeroAreOpaque) {
    const struct {
        const char* name;
        int headerSize;
        int compression;
        bool someOpaque;  // a few pixels carry alpha 255, the rest 0
    } cases[] = {
        {"V4 bit fields", 108, 3, false},
        {"V5 bit fields", 124, 3, false},
        {"V5 bit fields, some alpha", 124, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bitmap writes zero into each fourth byte, so a row without someOpaque has no alpha at
        // all.
        QByteArray bytes = Bitmap(c.headerSize, 32, c.compression, 5, 3);
        // 32-bit bitmaps have no palette here, so the pixels follow the header directly.
        const int pixels = 14 + c.headerSize;
        if (c.someOpaque) bytes[pixels + 3] = char(0xFF);  // bottom-left pixel
        const QImage image = rt::LoadPicture(WriteBytes("alpha.bmp", bytes)).Value().Pixels();
        ASSERT_EQ(image.size(), QSize(5, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                SCOPED_TRACE(testing::Message() << x << "," << y);
                const QRgb p = image.pixel(x, y);
                // One alpha of 255 proves that the channel is in use. The first pixel in the file
                // is (0, 2) because rows run bottom-up; the other 14 must then stay clear.
                const bool opaque = !c.someOpaque || (x == 0 && y == 2);
                EXPECT_EQ(qAlpha(p), opaque ? 255 : 0);
                // A clear pixel's colour is not checked, as it may be lost when alpha is applied.
                if (opaque) {
                    EXPECT_EQ(p & 0xFFFFFF, BitmapColour(x, y));
                }
            }
    }
}

TEST_F(Files, BitmapJpegAndGifLoadByContent) {
    const QImage gradient = testpics::Gradient(47, 33);
    // Just the BMP is compared by colour, since JPEG is lossy and GIF holds at most 256 colours.
    // The JPEG named .bmp shows that the bytes decide the format, not the ending.
    const struct {
        const char* name;
        const char* format;
        bool exact;
    } cases[] = {{"a.bmp", "BMP", true}, {"b.jpg", "JPEG", false}, {"c.gif", "GIF", false}, {"jpeg-named.bmp", "JPEG", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const rt::Picture picture = rt::LoadPicture(WriteBytes(c.name, Encoded(gradient, c.format, 95))).Value();
        ASSERT_EQ(picture.PixelWidth(), 47);
        ASSERT_EQ(picture.PixelHeight(), 33);
        if (c.exact) {
            EXPECT_EQ(testpics::PixelAt(picture.Pixels(), 46, 32), testpics::PixelAt(gradient, 46, 32));
        }
    }
}

TEST_F(Files, TruncatedJpegLoadsAsFarAsItGoesOrFails) {
    const QByteArray jpeg = Encoded(testpics::Gradient(320, 240), "JPEG", 90);
    // The cuts run from the bare two-byte start marker to a file that lacks its last 10 bytes.
    for (int keep : {2, 20, 200, int(jpeg.size() / 2), int(jpeg.size() - 10)}) {
        SCOPED_TRACE(keep);
        const std::string path = WriteBytes("cut.jpg", jpeg.left(keep));
        // Value() throws RuntimeError when loading failed, and both outcomes pass. A different
        // exception would fail the test.
        try {
            const rt::Picture picture = rt::LoadPicture(path).Value();
            // The size comes from the header, so a picture that loads in part still has its full
            // width.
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
    const rt::Picture picture = rt::LoadPicture(path).Value();
    ASSERT_EQ(picture.PixelWidth(), 40);
    ASSERT_EQ(picture.PixelHeight(), 20);
    // The stored top (red) is on the right once turned upright.
    EXPECT_GT(qRed(picture.Pixels().pixel(35, 10)), 200);
    EXPECT_GT(qBlue(picture.Pixels().pixel(5, 10)), 200);
}

TEST_F(Files, SavedBitmapIs24BitAndRoundTrips) {
    const QImage gradient = testpics::Gradient(47, 33);
    const std::string path = Path("Tessaly.bmp");
    ASSERT_TRUE(rt::SavePicture(rt::Picture(gradient), path));
    const QByteArray bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 54);
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(uint8_t(bytes[28]), 24);                 // bits per pixel
    // A row of 47 pixels is 141 bytes, padded to 144, so the file is 54 + 33 * 144 = 4806 bytes.
    EXPECT_EQ(bytes.size(), 54 + 33 * ((47 * 3 + 3) / 4 * 4));
    const rt::Picture back = rt::LoadPicture(path).Value();
    ASSERT_EQ(back.Pixels().size(), gradient.size());
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x) ASSERT_EQ(testpics::PixelAt(back.Pixels(), x, y), testpics::PixelAt(gradient, x, y));
}

TEST_F(Files, SavingReplacesTheOldFile) {
    const std::string path = Path("Tessaly.bmp");
    ASSERT_TRUE(rt::SavePicture(testpics::Solid(5, 5, Qt::red), path));
    // This picture has other dimensions and makes a shorter file, so leftovers of the first one
    // would show.
    ASSERT_TRUE(rt::SavePicture(testpics::Solid(7, 3, Qt::green), path));
    const rt::Picture back = rt::LoadPicture(path).Value();
    EXPECT_EQ(back.PixelWidth(), 7);
    EXPECT_EQ(testpics::PixelAt(back.Pixels(), 0, 0), 0x00FF00u);
    // Hidden files are counted too, so a temporary file left by saving would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(Files, AFailedSaveLeavesTheOldFileWhole) {
    const std::string path = Path("Tessaly.bmp");
    ASSERT_TRUE(rt::SavePicture(testpics::Solid(5, 5, Qt::red), path));
    const QByteArray before = ReadBytes(path);
    // An empty picture is refused with its own reason, and the file already there must not be
    // touched.
    const rt::Result<void> nothing = rt::SavePicture(rt::Picture(), path);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.Reason(), "保存する画像がありません。");
    EXPECT_EQ(ReadBytes(path), before);

    // The writer fails half-way through the new picture, as a broken encoder would, with no reason of the system's.
    rt::SetBitmapWriteFaultForTests(100);
    const rt::Result<void> cut = rt::SavePicture(testpics::Solid(40, 30, Qt::green), path);
    // Switched off before the assertion, which leaves the test when it fails; the fault would
    // otherwise stay on for later tests.
    rt::SetBitmapWriteFaultForTests(-1);
    ASSERT_FALSE(cut) << "saved although the writer failed";
    EXPECT_EQ(cut.Reason(), "画像を書き出せませんでした。");
    EXPECT_EQ(ReadBytes(path), before);
    // Folders and hidden entries are listed too, so nothing half-written may remain beside the old
    // file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Tessaly.bmp"});
}

TEST_F(Files, ASaveOntoAFolderLeavesTheFolderAsItWas) {
    // The target sits in a folder of its own, so the listing below can show anything left next to
    // it.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub/Tessaly.bmp"));
    const rt::Result<void> saved = rt::SavePicture(testpics::Solid(5, 5, Qt::red), Path("sub/Tessaly.bmp"));
    ASSERT_FALSE(saved) << "saved over a folder";
    EXPECT_EQ(saved.Reason(), "同じ名前のフォルダーがあるため保存できません。");
    // QDir::System adds special files, so the two listings miss as little as possible.
    const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(everything), QStringList{"Tessaly.bmp"});
    EXPECT_TRUE(QFileInfo(dir.filePath("sub/Tessaly.bmp")).isDir());
    // The folder must still be empty: the picture may not have been put inside it either.
    EXPECT_TRUE(QDir(dir.filePath("sub/Tessaly.bmp")).entryList(everything).isEmpty());
}

}  // namespace
