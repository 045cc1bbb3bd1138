// Whatever file a user points LoadPicture at, it either gives a picture or throws
// RuntimeError with a readable reason, quickly and without taking much memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "runtime/JpegDecoder.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "support/TestSeams.h"
#include "support/PictureBytes.h"
#include "support/Watchdog.h"
#include "support/TestPictures.h"

namespace {

constexpr int kW = 47, kH = 33;  // the size of every good picture made here

void PutLe16(QByteArray& b, int at, int v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

QRgb GifColour(int i) { return qRgb(i * 2, 255 - i * 2, (i * 37) & 255); }

// A GIF with 128 colours whose LZW codes are all 8 bits wide: a clear code every
// 100 pixels keeps the code table from growing, so each code is one byte.
QByteArray Gif(int width, int height) {
    QByteArray b("GIF89a");
    b.append(7, '\0');
    PutLe16(b, 6, width);
    PutLe16(b, 8, height);
    b[10] = char(0xF6);  // global table of 128 colours
    for (int i = 0; i < 128; ++i) {
        b.append(char(qRed(GifColour(i))));
        b.append(char(qGreen(GifColour(i))));
        b.append(char(qBlue(GifColour(i))));
    }
    QByteArray descriptor(10, '\0');
    descriptor[0] = ',';
    PutLe16(descriptor, 5, width);
    PutLe16(descriptor, 7, height);
    b.append(descriptor);
    b.append(char(7));  // minimum code size
    QByteArray codes;
    for (int p = 0; p < width * height; ++p) {
        if (p % 100 == 0) codes.append(char(128));
        const int x = p % width, y = p / width;
        codes.append(char((x + 3 * y) % 128));
    }
    codes.append(char(129));
    for (int at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        b.append(char(block.size()));
        b.append(block);
    }
    b.append('\0');
    b.append(';');
    return b;
}

// 35 bytes: a 16000 x 16000 logical screen holding one 1 x 1 frame.
QByteArray TinyGifWithHugeScreen() {
    QByteArray b("GIF89a");
    b.append(7, '\0');
    PutLe16(b, 6, 16000);
    PutLe16(b, 8, 16000);
    b[10] = char(0x80);  // global table of 2 colours
    b.append(QByteArray("\x00\x00\x00\xff\xff\xff", 6));
    QByteArray descriptor(10, '\0');
    descriptor[0] = ',';
    PutLe16(descriptor, 5, 1);
    PutLe16(descriptor, 7, 1);
    b.append(descriptor);
    b.append(QByteArray("\x02\x02\x44\x01\x00;", 6));  // clear, pixel 0, end
    return b;
}

QByteArray Bmp() { return testpics::Encoded(testpics::Gradient(kW, kH), "bmp"); }
QByteArray Jpeg() { return testpics::Encoded(testpics::Gradient(kW, kH), "jpeg"); }
QByteArray Png() { return testpics::Encoded(testpics::Gradient(kW, kH), "png"); }

QByteArray BmpClaiming(int width, int height) { return testpics::BmpClaiming(Bmp(), width, height); }
QByteArray JpegClaiming(int width, int height) { return testpics::JpegClaiming(Jpeg(), width, height); }
QByteArray GifClaiming(int width, int height) { return testpics::GifClaiming(Gif(kW, kH), width, height); }

// Header sizes: a file cut inside them cannot give a picture. A JPEG's last
// header is that of its scan; the pixel data follows it.
int JpegScanHeader() { return int(Jpeg().indexOf("\xff\xda")); }
int JpegHeaderEnd() {
    const QByteArray jpeg = Jpeg();
    const int sos = JpegScanHeader();
    return sos + 2 + (uint8_t(jpeg[sos + 2]) << 8 | uint8_t(jpeg[sos + 3]));
}
constexpr int kBmpHeader = 54;
constexpr int kGifHeader = 13 + 128 * 3 + 10 + 1;

std::string Put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path.toStdString();
}

std::string Symlink(const QString& target, const QString& link) {
    if (::symlink(target.toUtf8().constData(), link.toUtf8().constData()) != 0) ADD_FAILURE() << "symlink failed";
    return link.toStdString();
}

enum class Outcome { Loads, Fails };

// What a picture that loads must show.
using Shows = std::function<void(const QImage& pixels)>;

struct LoadCase {
    std::string name;
    std::function<std::string(const QString& dir)> make;  // makes the file, returns the path to load
    Outcome outcome;
    const char* reason = "";  // a part the reason must contain, when it fails
    Shows shows = nullptr;
};

// Compares every pixel with expected(x, y), RGB only; reports the first few that differ.
void ExpectPixels(const QImage& pixels, const std::function<QRgb(int x, int y)>& expected) {
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (testpics::PixelAt(pixels, x, y) != (expected(x, y) & 0xFFFFFF) && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << testpics::PixelAt(pixels, x, y)
                              << ", not " << (expected(x, y) & 0xFFFFFF);
    EXPECT_EQ(wrong, 0) << "pixels differ";
}

constexpr QRgb kBlack = 0x000000, kGrey = 0x808080;

// A bitmap is stored bottom row first, and a row cut short is not shown: the
// whole rows in the file show the picture, all rows above them black.
void BmpCutAt(int cut, const QImage& pixels) {
    const QImage whole = testpics::Gradient(kW, kH);
    const int stride = (kW * 3 + 3) / 4 * 4;
    const int rows = (cut - kBmpHeader) / stride;
    ExpectPixels(pixels, [&](int x, int y) { return y >= kH - rows ? whole.pixel(x, y) : kBlack; });
}

// The hand-made GIF holds one code byte per pixel, after a clear code every 100
// pixels, in blocks of 255: the pixels whose code is in the file show their
// colour, the rest black.
void GifCutAt(int cut, const QImage& pixels) {
    int codes = 0;
    for (int at = kGifHeader; at < cut; at += 256) codes += std::min(255, cut - at - 1);
    const int shown = codes - (codes + 100) / 101;  // less the clear codes among them
    ExpectPixels(pixels, [&](int x, int y) { return y * kW + x < shown ? GifColour((x + 3 * y) % 128) : kBlack; });
}

// A JPEG cut inside its scan shows mid grey where its blocks are missing: the
// right half of the bottom row, at least, is in the last blocks. Missing only
// its end marker, it shows all of the picture.
void JpegCutAt(int cut, const QImage& pixels) {
    const QByteArray jpeg = Jpeg();
    if (cut >= jpeg.size() - 2) {
        QTemporaryDir dir;
        const QImage whole = rt::LoadPicture(Put(dir.path() + "/whole.jpg", jpeg)).Value().Pixels();
        ExpectPixels(pixels, [&](int x, int y) { return whole.pixel(x, y); });
        return;
    }
    for (int x = kW / 2; x < kW; ++x) EXPECT_EQ(testpics::PixelAt(pixels, x, kH - 1), kGrey) << "pixel " << x << "," << kH - 1;
}

const char* kNotFound = "見つかりません";
const char* kDamaged = "画像のデータが壊れていて読み込めません。";
const char* kNotAPicture = "BMP、JPEG、GIF のいずれの形式でもありません。";
const char* kTooLarge = "大きすぎます";
const char* kNotAFile = "通常のファイルではありません";
const char* kFolder = "フォルダーは画像として開けません。";
const char* kLoop = "循環";
const char* kTooLong = "長すぎます";

QByteArray Progressive() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(testpics::Gradient(kW, kH))) ADD_FAILURE() << "cannot encode a progressive JPEG";
    return bytes;
}

enum class SecondScanFault { UnknownComponent, UndefinedTable };

// A progressive JPEG with one stray byte before its second scan (a warning)
// and that scan's header broken (a fatal error).
QByteArray ProgressiveWithBrokenSecondScan(SecondScanFault fault) {
    QByteArray b = Progressive();
    const int first = int(b.indexOf("\xFF\xDA"));
    const int second = int(b.indexOf("\xFF\xDA", first + 2));
    if (first < 0 || second < 0) {
        ADD_FAILURE() << "not two scans";
        return b;
    }
    if (fault == SecondScanFault::UnknownComponent) b[second + 5] = char(9);  // first component's id
    else b[second + 6] = char(0x33);                                          // its tables: 3 and 3, never defined
    b.insert(second, char(0x00));
    return b;
}

std::vector<LoadCase> Cases() {
    std::vector<LoadCase> cases;
    auto add = [&](LoadCase c) { cases.push_back(std::move(c)); };

    // A file cut short inside its headers fails; cut in its pixel data it loads
    // at its full size, the missing part black (bitmap, GIF) or grey (JPEG).
    struct Format {
        const char* name;
        const char* ext;
        std::function<QByteArray()> bytes;
        int lastHeader;  // where the last header starts
        int headerEnd;
        std::function<void(int cut, const QImage&)> shows;
    };
    const Format formats[] = {
        {"Bmp", "bmp", Bmp, kBmpHeader, kBmpHeader, BmpCutAt},
        {"Jpeg", "jpg", Jpeg, JpegScanHeader(), JpegHeaderEnd(), JpegCutAt},
        {"Gif", "gif", [] { return Gif(kW, kH); }, kGifHeader, kGifHeader, GifCutAt},
    };
    std::vector<std::string> names;
    for (const Format& f : formats) {
        const int full = int(f.bytes().size());
        const std::set<int> cuts = {0,  1,  2,  6,  10, 14, 26, f.lastHeader - 1, f.lastHeader + 4, f.headerEnd + 4, full / 2,
                                    (f.headerEnd + full) / 2, full - 2, full - 1};
        for (int cut : cuts) {
            names.push_back(std::string(f.name) + "CutAt" + std::to_string(cut));
            const auto bytes = f.bytes;
            const QString file = QString("photo.") + f.ext;
            const auto shows = f.shows;
            add({names.back(), [=](const QString& dir) { return Put(dir + "/" + file, bytes().left(cut)); },
                 cut < f.headerEnd ? Outcome::Fails : Outcome::Loads, "", [=](const QImage& p) { shows(cut, p); }});
        }
        names.push_back(std::string(f.name) + "Whole");
        const auto bytes = f.bytes;
        const QString file = QString("photo.") + f.ext;
        const auto shows = f.shows;
        add({names.back(), [=](const QString& dir) { return Put(dir + "/" + file, bytes()); }, Outcome::Loads, "",
             [=](const QImage& p) { shows(full, p); }});
    }

    // Gigantic claims are refused before any pixel memory is taken.
    for (int side : {60000, 30000}) {
        names.push_back("BmpClaims" + std::to_string(side));
        add({names.back(), [=](const QString& d) { return Put(d + "/big.bmp", BmpClaiming(side, side)); }, Outcome::Fails, kTooLarge});
        names.push_back("JpegClaims" + std::to_string(side));
        add({names.back(), [=](const QString& d) { return Put(d + "/big.jpg", JpegClaiming(side, side)); }, Outcome::Fails, kTooLarge});
        names.push_back("GifClaims" + std::to_string(side));
        add({names.back(), [=](const QString& d) { return Put(d + "/big.gif", GifClaiming(side, side)); }, Outcome::Fails, kTooLarge});
    }
    add({"GifScreen16000In35Bytes", [](const QString& d) { return Put(d + "/screen.gif", TinyGifWithHugeScreen()); }, Outcome::Fails, kTooLarge});
    add({"BmpClaimsNegativeWidth", [](const QString& d) { return Put(d + "/neg.bmp", BmpClaiming(-47, 33)); }, Outcome::Fails});

    // The content decides, not the name.
    // A warning (a stray byte before a scan) and then a fatal error in that scan:
    // TurboJPEG calls the whole decode a warning, and the rows after the first
    // scan were never written. The file is refused, never shown.
    add({"JpegFatalErrorAfterAWarning",
         [](const QString& d) { return Put(d + "/photo.jpg", ProgressiveWithBrokenSecondScan(SecondScanFault::UnknownComponent)); },
         Outcome::Fails, kDamaged});
    add({"JpegUndefinedTableAfterAWarning",
         [](const QString& d) { return Put(d + "/photo.jpg", ProgressiveWithBrokenSecondScan(SecondScanFault::UndefinedTable)); },
         Outcome::Fails, kDamaged});
    add({"JpegProgressiveWhole", [](const QString& d) { return Put(d + "/photo.jpg", Progressive()); }, Outcome::Loads});
    add({"JpegNamedBmp", [](const QString& d) { return Put(d + "/photo.bmp", Jpeg()); }, Outcome::Loads});
    add({"BmpNamedGif", [](const QString& d) { return Put(d + "/photo.gif", Bmp()); }, Outcome::Loads});
    add({"GifNamedJpg", [](const QString& d) { return Put(d + "/photo.jpg", Gif(kW, kH)); }, Outcome::Loads});
    add({"TextNamedGif", [](const QString& d) { return Put(d + "/notes.gif", "GIF is a nice format.\n"); }, Outcome::Fails, kNotAPicture});
    add({"PngNamedBmp", [](const QString& d) { return Put(d + "/photo.bmp", Png()); }, Outcome::Fails, kNotAPicture});
    add({"NoExtension", [](const QString& d) { return Put(d + "/photo", Bmp()); }, Outcome::Loads});

    // Things that are not regular files; none may block.
    add({"FolderNamedJpg", [](const QString& d) { QDir(d).mkdir("photo.jpg"); return (d + "/photo.jpg").toStdString(); }, Outcome::Fails, kFolder});
    add({"NamedPipe", [](const QString& d) {
             const QString p = d + "/photo.bmp";
             if (::mkfifo(p.toUtf8().constData(), 0644) != 0) ADD_FAILURE() << "mkfifo failed";
             return p.toStdString();
         },
         Outcome::Fails, kNotAFile});
    add({"DevZeroBehindSymlink", [](const QString& d) { return Symlink("/dev/zero", d + "/photo.bmp"); }, Outcome::Fails, kNotAFile});
    add({"DevNull", [](const QString& d) { return Symlink("/dev/null", d + "/photo.bmp"); }, Outcome::Fails, kNotAFile});
    add({"Terminal", [](const QString& d) { return Symlink("/dev/tty", d + "/photo.bmp"); }, Outcome::Fails});
    add({"SymlinkLoop", [](const QString& d) {
             Symlink(d + "/b", d + "/a");
             return Symlink(d + "/a", d + "/b");
         },
         Outcome::Fails, kLoop});
    add({"FileInsideSymlinkLoop", [](const QString& d) {
             Symlink(d + "/b", d + "/a");
             Symlink(d + "/a", d + "/b");
             return (d + "/a/photo.bmp").toStdString();
         },
         Outcome::Fails, kLoop});
    // A folder linking to its parent is a loop too, yet every path through it is fine.
    add({"ThroughFolderLoop", [](const QString& d) {
             Put(d + "/sub/photo.bmp", Bmp());
             Symlink(d + "/sub", d + "/sub/up");
             return (d + "/sub/up/up/up/up/photo.bmp").toStdString();
         },
         Outcome::Loads});
    add({"DanglingSymlink", [](const QString& d) { return Symlink(d + "/gone.bmp", d + "/photo.bmp"); }, Outcome::Fails, kNotFound});
    add({"Vanished", [](const QString& d) {
             const std::string p = Put(d + "/photo.bmp", Bmp());
             QFile::remove(QString::fromStdString(p));
             return p;
         },
         Outcome::Fails, kNotFound});
    add({"FolderVanished", [](const QString& d) {
             const std::string p = Put(d + "/sub/photo.bmp", Bmp());
             QDir(d + "/sub").removeRecursively();
             return p;
         },
         Outcome::Fails, kNotFound});
    add({"FileUsedAsFolder", [](const QString& d) { return Put(d + "/photo.bmp", Bmp()) + "/photo.bmp"; }, Outcome::Fails, kNotFound});
    add({"EmptyPath", [](const QString&) { return std::string(); }, Outcome::Fails, kNotFound});
    add({"NameTooLong", [](const QString& d) { return (d + "/" + QString(300, 'a') + ".bmp").toStdString(); }, Outcome::Fails, kTooLong});
    // Only the first bytes are read, however long the file.
    add({"BitmapWithSparseFourGigabyteTail", [](const QString& d) {
             const std::string p = Put(d + "/photo.bmp", Bmp());
             if (::truncate(p.c_str(), off_t(4) << 30) != 0) ADD_FAILURE() << "truncate failed";
             return p;
         },
         Outcome::Loads});
    add({"JpegWithSparseFourGigabyteTail", [](const QString& d) {
             const std::string p = Put(d + "/photo.jpg", Jpeg());
             if (::truncate(p.c_str(), off_t(4) << 30) != 0) ADD_FAILURE() << "truncate failed";
             return p;
         },
         Outcome::Loads});
    add({"SparseFourGigabytesOfNothing", [](const QString& d) {
             const std::string p = Put(d + "/photo.bmp", "");
             if (::truncate(p.c_str(), off_t(4) << 30) != 0) ADD_FAILURE() << "truncate failed";
             return p;
         },
         Outcome::Fails, kNotAPicture});

    // Names are UTF-8 and taken literally.
    add({"JapaneseNameAndSpaces", [](const QString& d) { return Put(d + "/写真 フォルダ/夏の 海.jpg", Jpeg()); }, Outcome::Loads});
    add({"Backslash", [](const QString& d) { return Put(d + "/C:\\写真\\photo.bmp", Bmp()); }, Outcome::Loads});
    add({"LeadingAndTrailingSpaces", [](const QString& d) { return Put(d + "/ photo.gif ", Gif(kW, kH)); }, Outcome::Loads});
    return cases;
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The reason is Japanese throughout: no English from the system or from Qt.
// Only the names of the formats are written in Latin letters.
bool HasEnglish(const std::string& text) {
    QString rest = QString::fromUtf8(text.c_str());
    for (const char* format : {"BMP", "JPEG", "GIF", "EXIF"}) rest.remove(QLatin1String(format));
    for (QChar c : rest)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return false;
}

bool HasJapanese(const std::string& text) {
    for (QChar c : QString::fromUtf8(text.c_str()))
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) return true;
    return false;
}

struct Result {
    std::optional<rt::Picture> picture;
    std::string reason;
    long residentGrowthKb = 0;
};

Result Load(const std::string& path) {
    Result result;
    const long before = PeakResidentKb();
    {
        // Fails the test run at once, instead of hanging until the test
        // runner's limit, when a load never returns.
        const testsupport::Watchdog guard(60, "LoadPicture of " + path, 3);
        try {
            result.picture = rt::LoadPicture(path).Value();
        } catch (const rt::RuntimeError& error) {
            result.reason = error.what();
        }
    }
    result.residentGrowthKb = PeakResidentKb() - before;
    return result;
}

// Nothing here should come near the reader's limit: a decode of any gigantic
// claim would show as hundreds of megabytes of peak resident memory.
constexpr long kMaxGrowthKb = 48 * 1024;

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

class LoadPictureFaults : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadPictureFaults, LoadsOrFailsWithItsReason) {
    const LoadCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = c.make(dir.path());
    if (c.name == "Terminal" && ::access("/dev/tty", F_OK) != 0) GTEST_SKIP() << "no /dev/tty here";

    // Every fresh buffer starts as a value no decoder writes, so a pixel left
    // unwritten shows.
    rt::SetFreshPixelsMarkedForTests(true);
    const Result result = Load(path);
    rt::SetFreshPixelsMarkedForTests(false);
    EXPECT_LT(result.residentGrowthKb, kMaxGrowthKb) << "peak resident memory grew by " << result.residentGrowthKb << " KB";
    if (result.picture) {
        const QImage& pixels = result.picture->Pixels();
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                ASSERT_NE(pixels.pixel(x, y), rt::kUnwrittenPixelForTests) << "pixel " << x << "," << y << " was never written";
        EXPECT_NE(c.outcome, Outcome::Fails) << "loaded " << result.picture->PixelWidth() << " x " << result.picture->PixelHeight();
        // Every picture that loads here was made 47 x 33, whatever is missing of it.
        EXPECT_EQ(result.picture->PixelWidth(), kW);
        EXPECT_EQ(result.picture->PixelHeight(), kH);
        if (c.shows && result.picture->PixelWidth() == kW && result.picture->PixelHeight() == kH) c.shows(result.picture->Pixels());
    } else {
        EXPECT_NE(c.outcome, Outcome::Loads) << "failed: " << result.reason;
        EXPECT_TRUE(HasJapanese(result.reason)) << "reason: '" << result.reason << "'";
        EXPECT_FALSE(HasEnglish(result.reason)) << "reason: '" << result.reason << "'";
        EXPECT_NE(result.reason.find(c.reason), std::string::npos) << "reason: " << result.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadPictureFaults, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// The hand-made GIF must decode to what it was made of, or the truncation rows
// above would test nothing but a broken file.
TEST(LoadPictureFaultsFixtures, HandMadeGifDecodesExactly) {
    QTemporaryDir dir;
    const rt::Picture picture = rt::LoadPicture(Put(dir.path() + "/g.gif", Gif(kW, kH))).Value();
    ASSERT_EQ(picture.PixelWidth(), kW);
    ASSERT_EQ(picture.PixelHeight(), kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) ASSERT_EQ(testpics::PixelAt(picture.Pixels(), x, y), GifColour((x + 3 * y) % 128) & 0xFFFFFF) << x << "," << y;
}

// A file swapped for a pipe after it was listed is refused as well: the type is
// checked on what was opened, not on the name beforehand.
TEST(LoadPictureFaultsFixtures, PipeWithAWriterWaitingIsRefusedWithoutReading) {
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + "/photo.bmp").toUtf8();
    ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
    // A writer holds the pipe open, so a blocking read would wait for data for ever.
    const int writer = ::open(path.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const Result result = Load(path.toStdString());
    ::close(writer);
    EXPECT_FALSE(result.picture);
    EXPECT_NE(result.reason.find(kNotAFile), std::string::npos) << result.reason;
}

// Files that once broke a decoder, kept as found (most of them by fuzzing).
class CommittedMalformedFiles : public testing::TestWithParam<std::string> {};

std::vector<std::string> CommittedFiles() {
    std::vector<std::string> files;
    for (const QString& name : QDir(TESSALY_MALFORMED_DIR).entryList(QDir::Files, QDir::Name))
        if (!name.endsWith(".md")) files.push_back(name.toStdString());
    return files;
}

// An empty folder gives no cases, which is fine; a folder not found would give
// none either and hide every committed file.
TEST(CommittedMalformedFilesFolder, IsTheOneBesideThisTest) {
    EXPECT_TRUE(QFileInfo::exists(QString(TESSALY_MALFORMED_DIR) + "/README.md")) << TESSALY_MALFORMED_DIR;
}

TEST_P(CommittedMalformedFiles, LoadsOrFailsWithAReason) {
    rt::SetFreshPixelsMarkedForTests(true);
    const Result result = Load(std::string(TESSALY_MALFORMED_DIR) + "/" + GetParam());
    rt::SetFreshPixelsMarkedForTests(false);
    if (result.picture) {
        const QImage& pixels = result.picture->Pixels();
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                ASSERT_NE(pixels.pixel(x, y), rt::kUnwrittenPixelForTests) << "pixel " << x << "," << y << " was never written";
    }
    EXPECT_LT(result.residentGrowthKb, kMaxGrowthKb * 12) << "peak resident memory grew by " << result.residentGrowthKb << " KB";
    if (!result.picture) {
        EXPECT_TRUE(HasJapanese(result.reason)) << "reason: '" << result.reason << "'";
        EXPECT_FALSE(HasEnglish(result.reason)) << "reason: '" << result.reason << "'";
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CommittedMalformedFiles);
INSTANTIATE_TEST_SUITE_P(Files, CommittedMalformedFiles, testing::ValuesIn(CommittedFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
