// Pictures made to hurt: tiny files claiming the largest picture we accept,
// progressive JPEGs of thousands of empty scans, a 4 GB sparse tail. Each is
// loaded in a process of its own, which reports its peak memory (VmHWM) before
// and after the load: the growth is bounded by the buffers the picture needs,
// and the load ends quickly (a generous bound that only guards a hang; the
// real times are in docs/BENCHMARKS.md).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "HostileJpeg.h"
#include "support/Child.h"
#include "support/PictureBytes.h"
#include "support/TestPictures.h"

namespace {

constexpr int kSide = 10952;  // 119.9 megapixels, just under the cap
constexpr long long kPictureBytes = 4LL * kSide * kSide;
constexpr long long kMB = 1024 * 1024;
// Libraries, the decoder's tables and row buffers: what a load takes besides pictures.
constexpr long long kSlack = 48 * kMB;
// AddressSanitizer keeps a byte of shadow for every 8 of the heap it hands out
// (libjpeg's coefficients come from the heap).
#if defined(__SANITIZE_ADDRESS__)
constexpr long long kShadowEighths = 1;
#else
constexpr long long kShadowEighths = 0;
#endif

const char* kTooManyScans = "プログレッシブ JPEG のスキャンが多すぎるため、読み込めません。";
const char* kDamaged = "画像のデータが壊れていて読み込めません。";
const char* kNoMemory = "メモリが足りないため読み込めません";

std::string Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path.toStdString();
}

// A baseline grey JPEG's markers claiming kSide x kSide, cut right after its
// scan header: the whole file is a header, the picture all grey fill.
QByteArray BaselineHeader() {
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(128);
    const QByteArray jpeg = testpics::JpegClaiming(testpics::Encoded(grey, "JPEG", 50), kSide, kSide);
    const int sos = int(jpeg.indexOf("\xFF\xDA"));
    return jpeg.left(sos + 2 + (uchar(jpeg[sos + 2]) << 8 | uchar(jpeg[sos + 3])));
}

enum class Expect { Loads, Refused, LoadsOrNoMemory };

struct HostileCase {
    std::string name;
    std::function<std::string(const QString& dir)> make;
    Expect expect;
    const char* reason;         // part of the reason, when refused
    long long peakGrowthBytes;  // bound on the growth of peak resident memory
    long long availableBytes = -1;  // memory the load may take; -1: what the system has
};

std::vector<HostileCase> Cases() {
    hostile::Progressive emptyScans;
    emptyScans.firstScans = 1000;
    hostile::Progressive fewScansOfASmallPicture;
    fewScansOfASmallPicture.width = fewScansOfASmallPicture.height = 256;
    fewScansOfASmallPicture.firstScans = 600;  // libjpeg-turbo's own limit is 500
    hostile::Progressive refinements;
    refinements.components = 3;
    refinements.firstScans = 1;
    refinements.refineScans = 12;
    hostile::Progressive ordinary;  // a DC scan and nine bands, as a photo has
    ordinary.firstScans = 9;
    hostile::Progressive threeComponentHeader;
    threeComponentHeader.components = 3;
    threeComponentHeader.dcData = false;
    hostile::Progressive threeComponentDc;
    threeComponentDc.components = 3;
    hostile::Progressive inksDc;  // four components without an Adobe marker: CMYK
    inksDc.components = 4;
    const long long greyCoefficients = 2LL * 64 * (kSide / 8 + 1) * (kSide / 8 + 1);

    return {
        {"BaselineHeaderClaims10952", [](const QString& d) { return Put(d + "/h.jpg", BaselineHeader()); },
         Expect::LoadsOrNoMemory, kNoMemory, kPictureBytes + kSlack},
        // Turning it upright takes one more picture, no more.
        {"BaselineHeaderWithOrientation7",
         [](const QString& d) { return Put(d + "/o.jpg", testpics::WithOrientation(BaselineHeader(), 7)); },
         Expect::LoadsOrNoMemory, kNoMemory, 2 * kPictureBytes + kSlack},
        // Cut right after its first scan header: nothing to show but grey. Refused
        // from its size, before any buffer is taken.
        {"ThreeComponentProgressiveHeader",
         [=](const QString& d) { return Put(d + "/p.jpg", hostile::MakeProgressive(threeComponentHeader)); },
         Expect::Refused, kDamaged, 16 * kMB},
        // With its DC scan: the coefficients of three components (720 MB) and the picture.
        {"ThreeComponentProgressiveDcOnly",
         [=](const QString& d) { return Put(d + "/q.jpg", hostile::MakeProgressive(threeComponentDc)); },
         Expect::LoadsOrNoMemory, kNoMemory, kPictureBytes + 3 * greyCoefficients + kSlack},
        {"SparseFourGigabyteTail",
         [](const QString& d) {
             const std::string p = Put(d + "/t.jpg", testpics::Encoded(testpics::Gradient(64, 48), "JPEG", 90));
             if (::truncate(p.c_str(), off_t(4) << 30) != 0) ADD_FAILURE() << "truncate failed";
             return p;
         },
         Expect::Loads, "", 16 * kMB},
        {"ThousandEmptyScans", [=](const QString& d) { return Put(d + "/s.jpg", hostile::MakeProgressive(emptyScans)); },
         Expect::Refused, kTooManyScans, greyCoefficients + kSlack},
        {"MoreScansThanAnyPhoto",
         [=](const QString& d) { return Put(d + "/m.jpg", hostile::MakeProgressive(fewScansOfASmallPicture)); },
         Expect::Refused, kTooManyScans, kSlack},
        {"RefinementScansOfThreeComponents",
         [=](const QString& d) { return Put(d + "/r.jpg", hostile::MakeProgressive(refinements)); }, Expect::Refused,
         kTooManyScans, 3 * greyCoefficients + kSlack},
        {"TenScansLikeAPhoto", [=](const QString& d) { return Put(d + "/t.jpg", hostile::MakeProgressive(ordinary)); },
         Expect::LoadsOrNoMemory, kNoMemory, kPictureBytes + greyCoefficients + kSlack},
        // Qt's readers: the picture, a converted copy, a GIF's screen besides.
        {"BitmapClaims10952",
         [](const QString& d) {
             return Put(d + "/b.bmp", testpics::BmpClaiming(testpics::Encoded(testpics::Gradient(47, 33), "BMP"), kSide, kSide));
         },
         Expect::LoadsOrNoMemory, kNoMemory, 2 * kPictureBytes + kSlack},
        {"GifClaims10952",
         [](const QString& d) {
             return Put(d + "/g.gif", testpics::GifClaiming(testpics::Encoded(testpics::Gradient(47, 33), "GIF"), kSide, kSide));
         },
         Expect::LoadsOrNoMemory, kNoMemory, 3 * kPictureBytes + kSlack},
        // Refused before any buffer is taken.
        {"NotEnoughMemoryForTheHeadersClaim", [](const QString& d) { return Put(d + "/n.jpg", BaselineHeader()); },
         Expect::Refused, kNoMemory, 16 * kMB, 200 * kMB},
        {"NotEnoughMemoryForProgressiveCoefficients",
         [=](const QString& d) { return Put(d + "/c.jpg", hostile::MakeProgressive(threeComponentDc)); },
         Expect::Refused, kNoMemory, 16 * kMB, kPictureBytes + kMB},
        // Room for three components' coefficients but not for the fourth.
        {"NotEnoughMemoryForCmykCoefficients",
         [=](const QString& d) { return Put(d + "/k.jpg", hostile::MakeProgressive(inksDc)); },
         Expect::Refused, kNoMemory, 16 * kMB, kPictureBytes + 3 * greyCoefficients + kMB},
        {"NotEnoughMemoryForAGifScreen",
         [](const QString& d) {
             QImage frame(47, 33, QImage::Format_RGB32);
             frame.fill(Qt::red);
             return Put(d + "/g.gif", testpics::GifClaiming(testpics::Encoded(frame, "GIF"), kSide, kSide));
         },
         Expect::Refused, kNoMemory, 16 * kMB, 300 * kMB},
    };
}

struct Report {
    long beforeKb = 0, afterKb = 0;
    double seconds = 0;
    std::string outcome;  // "ok" or the reason
};

// Runs load_child on path; fails the test when it does not end within timeout.
Report LoadInAChild(const std::string& path, long long available, int timeoutSeconds) {
    Report report;
    std::vector<std::string> argv = {TESSALY_LOAD_CHILD, path};
    if (available >= 0) argv.push_back(std::to_string(available));
    const testsupport::Child child = testsupport::StartChild(argv);
    const pid_t pid = child.pid;
    if (pid < 0) {
        ADD_FAILURE() << "the loading process could not be started";
        return report;
    }
    std::string text;
    pollfd p{child.out, POLLIN, 0};
    char buffer[4096];
    for (;;) {
        const int ready = ::poll(&p, 1, timeoutSeconds * 1000);
        if (ready != 1) {
            ::kill(pid, SIGKILL);
            ADD_FAILURE() << "the load did not end within " << timeoutSeconds << " s";
            break;
        }
        const ssize_t n = ::read(child.out, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, size_t(n));
    }
    ::close(child.out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the loading process ended with status " << status;
    char reason[1024] = {};
    if (std::sscanf(text.c_str(), "%ld %ld %lf %1023[^\n]", &report.beforeKb, &report.afterKb, &report.seconds, reason) == 4)
        report.outcome = reason;
    else
        ADD_FAILURE() << "no report from the loading process: '" << text << "'";
    return report;
}

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostilePictures : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePictures, LoadQuicklyWithinTheirBuffersOrAreRefused) {
    const HostileCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = c.make(dir.path());
    const Report r = LoadInAChild(path, c.availableBytes, 30);
    const long long growth = (long long)(r.afterKb - r.beforeKb) * 1024;
    RecordProperty("seconds", std::to_string(r.seconds));
    RecordProperty("peak_growth_mb", std::to_string(growth / kMB));
    std::printf("%s: %.3f s, peak memory +%lld MB, %s\n", c.name.c_str(), r.seconds, growth / kMB, r.outcome.c_str());
    const long long bound = c.peakGrowthBytes + c.peakGrowthBytes * kShadowEighths / 8;
    EXPECT_LE(growth, bound) << "peak resident memory grew by " << growth / kMB << " MB";
    switch (c.expect) {
    case Expect::Loads: EXPECT_EQ(r.outcome, "ok"); break;
    case Expect::Refused: EXPECT_NE(r.outcome.find(c.reason), std::string::npos) << r.outcome; break;
    case Expect::LoadsOrNoMemory:
        EXPECT_TRUE(r.outcome == "ok" || r.outcome.find(c.reason) != std::string::npos) << r.outcome;
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostilePictures, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
