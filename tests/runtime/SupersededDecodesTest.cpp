// Decodes the user no longer waits for stop, so that the loader's two workers
// are free for the next choice: a small bitmap chosen after two slow files
// arrives, and every worker is free, after the workers have spent a fraction of
// the CPU time one slow file takes to decode, measured in the same run; so do
// the ends of a cancelled and of a destroyed loader's decodes. CPU time, because
// on a loaded machine a stopping worker may wait long for a core: the wall clock
// then measures the load. It bounds only a stall.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <optional>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CpuTime.h"
#include "HostileJpeg.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureLoader.h"
#include "runtime/PictureMemory.h"
#include "support/PictureBytes.h"
#include "support/TestPictures.h"
#include "support/TestSeams.h"

namespace {

// Decodes that have begun, as the workers report them.
class Started {
public:
    void Saw(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        paths_.push_back(path);
    }
    bool Seen(const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> paths_;
};

// Handles events until done holds, at most a minute (a stall, whatever the
// load); the CPU seconds the other threads, the workers, spent meanwhile.
double RunUntil(const std::function<bool()>& done) {
    const double start = cputime::OthersSeconds();
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(done()) << "still not so after a minute";
    return cputime::OthersSeconds() - start;
}

class SupersededDecodes : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Refinements of full blocks: about a second and a half of real work on one core.
        hostile::Crafted slow;
        slow.arithmetic = true;
        slow.scans = hostile::RefineBand(1, 1, 63);
        slow.blocks = hostile::Blocks::Dense;
        slow.repeatLast = 450;
        const QByteArray bytes = hostile::MakeCrafted(slow);
        for (const char* name : {"/a.jpg", "/b.jpg"}) {
            QFile file(dir.path() + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            slowFiles.push_back((dir.path() + name).toStdString());
        }
        small = testpics::Write(testpics::Gradient(64, 64), dir.path() + "/small.bmp", "BMP");
        // The reference: one slow file decoded to its end, now, on this machine.
        const double cpuStart = cputime::ProcessSeconds();
        try {
            rt::LoadPicture(slowFiles[0]).Value();
        } catch (const rt::RuntimeError&) {
        }
        slowCpu = cputime::ProcessSeconds() - cpuStart;
        rt::SetDecodeHookForTests([this](const std::string& path) { started.Saw(path); });
    }
    void TearDown() override {
        RunUntil([] { return rt::PictureLoader::DecodesRunning() == 0; });
        rt::SetDecodeHookForTests(nullptr);
    }

    QTemporaryDir dir;
    std::vector<std::string> slowFiles;
    std::string small;
    double slowCpu = 0;  // seconds
    Started started;
};

TEST_F(SupersededDecodes, ABitmapChosenAfterTwoSlowFilesArrivesAtOnce) {
    rt::PictureLoader loader;
    int delivered = 0;
    std::string shown;
    const auto show = [&](const rt::LoadedPicture& loaded) {
        ++delivered;
        shown = loaded.path;
    };
    loader.Request(slowFiles[0], show);
    RunUntil([&] { return started.Seen(slowFiles[0]); });
    // Made at once, this request is held back a moment (the user moving on) and then starts.
    loader.Request(slowFiles[1], show);
    RunUntil([&] { return started.Seen(slowFiles[1]); });
    loader.Request(small, show);
    const double arrived = RunUntil([&] { return delivered > 0; });
    const double free = RunUntil([] { return rt::PictureLoader::DecodesRunning() == 0; }) + arrived;
    std::printf("slow file %.3f s of CPU; the workers spent %.3f s until the bitmap arrived, %.3f s until all were free\n",
                slowCpu, arrived, free);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(shown, small);
    // Superseded decodes that ran on would spend about slowCpu each before their workers were free.
    EXPECT_LT(arrived, slowCpu / 4);
    EXPECT_LT(free, slowCpu / 4);
}

TEST_F(SupersededDecodes, CancelAndTheLoadersEndStopTheirDecode) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        const std::string& path = slowFiles[destroy ? 1 : 0];
        auto loader = std::make_unique<rt::PictureLoader>();
        bool delivered = false;
        loader->Request(path, [&](const rt::LoadedPicture&) { delivered = true; });
        RunUntil([&] { return started.Seen(path); });
        if (destroy)
            loader.reset();
        else
            loader->Cancel();
        const double free = RunUntil([] { return rt::PictureLoader::DecodesRunning() == 0; });
        std::printf("%s: every worker free after %.3f s of their CPU (slow file %.3f s)\n",
                    destroy ? "destroyed" : "cancelled", free, slowCpu);
        EXPECT_LT(free, slowCpu / 4);
        QCoreApplication::processEvents();
        EXPECT_FALSE(delivered);
    }
}

// Two loaders decoding at once (two windows, or a read-ahead beside the preview)
// with memory for one 50-megapixel decode and a half: while the first decode
// runs, holding what it will take, the second is refused; alone it loads.
TEST_F(SupersededDecodes, TwoDecodesThatFitOnlyOneAtATimeAreNotBothLetIn) {
    // 50 megapixels whose scans run for about a second before they are refused:
    // 200 MB of pixels and 100 MB of coefficients.
    hostile::Crafted running;
    running.width = 8000;
    running.height = 6250;
    running.arithmetic = true;
    running.scans = {{0, 1, 0, 0, 0, 0}, {0, 1, 1, 63, 0, 0}};
    running.blocks = hostile::Blocks::Last;
    running.repeatLast = 400;
    const std::string first = (dir.path() + "/first.jpg").toStdString();
    {
        QFile file(QString::fromStdString(first));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(hostile::MakeCrafted(running));
    }
    // 50 megapixels of grey from a baseline header: 200 MB of pixels.
    QImage grey(8, 8, QImage::Format_Grayscale8);
    grey.fill(128);
    const std::string second = (dir.path() + "/second.jpg").toStdString();
    {
        QFile file(QString::fromStdString(second));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testpics::JpegClaiming(testpics::Encoded(grey, "JPEG", 50), 8000, 6250));
    }
    const int64_t firstBytes = int64_t(8000) * 6250 * 4 + int64_t(1000) * 782 * 64 * 2;
    rt::SetAvailableMemoryForTests(firstBytes + 150'000'000);

    rt::PictureLoader one, other;
    bool firstDelivered = false;
    std::optional<rt::LoadedPicture> secondResult;
    one.Request(first, [&](const rt::LoadedPicture&) { firstDelivered = true; });
    RunUntil([] { return rt::MemoryReservation::Reserved() > 0; });
    EXPECT_EQ(rt::MemoryReservation::Reserved(), firstBytes);
    other.Request(second, [&](const rt::LoadedPicture& loaded) { secondResult = loaded; });
    RunUntil([&] { return secondResult.has_value(); });
    if (firstDelivered) GTEST_SKIP() << "the first decode ended before the second was checked: the machine is too slow";
    ASSERT_FALSE(secondResult->picture);
    const std::string& reason = secondResult->picture.Reason();
    EXPECT_NE(reason.find("メモリが足りないため読み込めません"), std::string::npos) << reason;
    EXPECT_NE(reason.find("いま使えるのは約 144 MB"), std::string::npos) << reason;

    // Once the first is stopped and has given its memory back, the second fits.
    one.Cancel();
    RunUntil([] { return rt::PictureLoader::DecodesRunning() == 0; });
    EXPECT_EQ(rt::MemoryReservation::Reserved(), 0);
    secondResult.reset();
    other.Request(second, [&](const rt::LoadedPicture& loaded) { secondResult = loaded; });
    RunUntil([&] { return secondResult.has_value(); });
    EXPECT_TRUE(secondResult->picture) << secondResult->picture.Reason();
    EXPECT_EQ(rt::MemoryReservation::Reserved(), 0);
    rt::SetAvailableMemoryForTests(-1);
}

}  // namespace
