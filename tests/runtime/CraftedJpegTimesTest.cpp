// Crafted JPEGs of every coding the decoder takes (Huffman and arithmetic,
// sequential and progressive, one to four components), each shaped to cost the
// most time for the fewest bytes. Each is refused as having too many scans, in
// CPU time bounded relative to a plain 24-megapixel progressive photo decoded in
// the same run, just before and after it: the promise is about 2 seconds on one
// core where that photo takes about a third of one, so the bound (8 photos) is
// generous (the dearest measured 3 to 4; before, up to 118). CPU time, not the
// wall clock: on a loaded machine a decode waits for a core without working, and
// the wall clock then moves with the load, not with the decoder. The wall clock
// only guards against a decode that stalls without spending CPU.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "CpuTime.h"
#include "HostileJpeg.h"
#include "runtime/PictureFiles.h"

namespace {

using hostile::Blocks;
using hostile::Colours;
using hostile::Crafted;
using hostile::Scan;

const char* kTooManyScans = "プログレッシブ JPEG のスキャンが多すぎるため、読み込めません。";
constexpr double kBoundInPhotos = 8;
// A crafted file's wall-clock time may pass this many seconds only where it is
// also far beyond the photo's own wall-clock time: a stall, not a busy machine.
constexpr double kStallSeconds = 30;
constexpr double kStallInPhotos = 100;

std::string Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) ADD_FAILURE() << "cannot write " << path.toStdString();
    return path.toStdString();
}

struct Timing {
    double cpu = 0;   // seconds of CPU, every thread of the process
    double wall = 0;  // seconds on the wall clock
};

// Loads path; outcome is "ok" or the reason.
Timing TimeLoad(const std::string& path, std::string& outcome) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cputime::ProcessSeconds();
    try {
        rt::Picture picture = rt::LoadPicture(path).Value();
        outcome = "ok";
    } catch (const rt::RuntimeError& error) {
        outcome = error.what();
    }
    return {cputime::ProcessSeconds() - cpuStart,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

struct TimedCase {
    const char* name;
    Crafted file;
};

Crafted Shape(int side, Colours colours, bool arithmetic, std::vector<Scan> scans, Blocks blocks, int repeat) {
    Crafted c;
    c.width = c.height = side;
    c.colours = colours;
    c.arithmetic = arithmetic;
    c.scans = std::move(scans);
    c.blocks = blocks;
    c.repeatLast = repeat;
    return c;
}

std::vector<TimedCase> Cases() {
    const std::vector<Scan> cmykEmpty = {{0, 4, 0, 0, 0, 0}, {0, 1, 1, 63, 0, 0}};
    const std::vector<Scan> refine63 = hostile::RefineBand(1, 63, 63);
    const std::vector<Scan> refineAll = hostile::RefineBand(1, 1, 63);
    const std::vector<Scan> firstAll = {{0, 1, 0, 0, 0, 0}, {0, 1, 1, 63, 0, 0}};
    const std::vector<Scan> sequential = {{0, 1, 0, 63, 0, 0}, {1, 1, 0, 63, 0, 0}, {2, 1, 0, 63, 0, 0}};
    const std::vector<Scan> ycckDc = {{0, 4, 0, 0, 0, 0}};  // 18 bytes each
    Crafted padded = Shape(10952, Colours::Grey, true, refine63, Blocks::Empty, 477);
    padded.commentBytes = 20 << 20;
    return {
        // Four-component files of empty scans, 231 KB and 1.2 MB.
        {"CmykOf2001EmptyScans", Shape(4000, Colours::Cmyk, false, cmykEmpty, Blocks::Empty, 1999)},
        {"CmykOf20001EmptyScans", Shape(4000, Colours::Cmyk, false, cmykEmpty, Blocks::Empty, 19999)},
        // Arithmetic refinements of the one-coefficient band 63..63: 470 and 480 scans.
        {"ArithmeticRefinementsOf63_470", Shape(4000, Colours::Grey, true, refine63, Blocks::Empty, 467)},
        {"ArithmeticRefinementsOf63_480", Shape(4000, Colours::Grey, true, refine63, Blocks::Empty, 477)},
        {"ArithmeticRefinementsOf63At120MpWithComments", padded},
        {"HuffmanRefinementsOf63_470", Shape(4000, Colours::Grey, false, refine63, Blocks::Empty, 467)},
        // The dearest shapes measured per byte: a band of zeros before one coefficient.
        {"ArithmeticFirstScansOfOneLastCoefficient", Shape(4000, Colours::Grey, true, firstAll, Blocks::Last, 450)},
        {"ArithmeticRefinementsOfFullBlocks", Shape(4000, Colours::Grey, true, refineAll, Blocks::Dense, 450)},
        {"ArithmeticRefinementsOfEmptyBlocks", Shape(4000, Colours::Grey, true, refineAll, Blocks::Empty, 450)},
        {"ArithmeticSequentialRepeats", Shape(4000, Colours::YCbCr, true, sequential, Blocks::Last, 450)},
        {"HuffmanSequentialRepeats", Shape(4000, Colours::YCbCr, false, sequential, Blocks::Empty, 450)},
        {"HuffmanRefinementsOfEmptyBlocks", Shape(4000, Colours::Grey, false, refineAll, Blocks::Empty, 450)},
        {"YcckArithmeticDcScans", Shape(4000, Colours::Ycck, true, ycckDc, Blocks::Empty, 1800)},
    };
}

class CraftedJpegTimes : public testing::TestWithParam<TimedCase> {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        photo_ = new std::string(Put(dir_->path() + "/photo.jpg", hostile::EncodePhoto(6000, 4000, false)));
    }
    static void TearDownTestSuite() {
        delete photo_;
        delete dir_;
    }
    // The photo's times, loaded once more now.
    static Timing PhotoTimes() {
        std::string outcome;
        const Timing times = TimeLoad(*photo_, outcome);
        EXPECT_EQ(outcome, "ok") << "the plain photo";
        return times;
    }
    static QTemporaryDir* dir_;
    static std::string* photo_;
};
QTemporaryDir* CraftedJpegTimes::dir_ = nullptr;
std::string* CraftedJpegTimes::photo_ = nullptr;

void PrintTo(const TimedCase& c, std::ostream* out) { *out << c.name; }

TEST_P(CraftedJpegTimes, LoadOrAreRefusedWithinAFewPhotosTime) {
    const TimedCase& c = GetParam();
    const std::string path = Put(dir_->path() + "/crafted.jpg", hostile::MakeCrafted(c.file));
    PhotoTimes();  // the photo's pages and the decoder's code in memory, as for the crafted file
    const Timing before = PhotoTimes();
    std::string outcome;
    const Timing crafted = TimeLoad(path, outcome);
    const Timing after = PhotoTimes();
    const double photo = std::min(before.cpu, after.cpu);
    const double photoWall = std::min(before.wall, after.wall);
    std::printf("%s: %.3f s of CPU, photo %.3f s (%.1f photos); %.3f s on the wall clock, photo %.3f s; %s\n",
                c.name, crafted.cpu, photo, crafted.cpu / photo, crafted.wall, photoWall, outcome.c_str());
    RecordProperty("cpu_seconds", std::to_string(crafted.cpu));
    RecordProperty("photo_cpu_seconds", std::to_string(photo));
    RecordProperty("wall_seconds", std::to_string(crafted.wall));
    EXPECT_EQ(outcome, kTooManyScans);
    EXPECT_LE(crafted.cpu, kBoundInPhotos * photo) << "took " << crafted.cpu / photo << " times the photo's CPU time";
    EXPECT_FALSE(crafted.wall > kStallSeconds && crafted.wall > kStallInPhotos * photoWall)
        << "stalled: " << crafted.wall << " s on the wall clock, the photo " << photoWall << " s";
}

INSTANTIATE_TEST_SUITE_P(Files, CraftedJpegTimes, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TimedCase>& info) { return std::string(info.param.name); });

// Photos as they come still load whole, whatever their coding.
TEST(CraftedJpegRoads, PlainProgressivePhotosLoad) {
    QTemporaryDir dir;
    for (const bool arithmetic : {false, true}) {
        SCOPED_TRACE(arithmetic ? "arithmetic" : "Huffman");
        const std::string path = Put(dir.path() + "/p.jpg", hostile::EncodePhoto(6000, 4000, arithmetic));
        std::string outcome;
        TimeLoad(path, outcome);
        EXPECT_EQ(outcome, "ok");
    }
}

}  // namespace
