// The benchmark figures of the program against bare baselines, each measured in
// the same process on the same input. Usage:
//   tessaly-bench make-inputs DIR        photo-like JPEGs and folders of many files
//   tessaly-bench load DIR               LoadPicture against TurboJPEG decoding into a buffer it has,
//                                        back to back and at a 3 s pace
//   tessaly-bench load-ways DIR          the same with and without huge pages and pages mapped ahead
//   tessaly-bench single-preview FILE... one synchronous preview of each, the stepping figures' reference
//   tessaly-bench preview DIR            LoadPicture + ZoomPic against a bare decode, scale and AND
//   tessaly-bench tiling DIR W H         1,000 pictures, built-in and photo slots, against bare QPainter
//   tessaly-bench paced W H              300 paced pictures: CPU time over wall time
//   tessaly-bench paced-photos DIR [program|bare]
//                                        300 paced pictures of 24 MP photos on a real screen against a bare
//                                        QPainter painting the same rectangles: rate, latency (one side
//                                        alone, to profile it)
//   tessaly-bench save DIR               SavePicture against a bare QSaveFile write of the same bitmap
//   tessaly-bench memory DIR             peak resident memory with five photos in the slots
//   tessaly-bench heldkey DIR            16 Down presses in the dialog over 24 MP photos against one preview
//   tessaly-bench filelist DIR           a file list showing big folders against QDir::entryList
// Every figure is one line of JSON on stdout.
#include <sys/resource.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/vizOdeRodid.h"
#include "bench/BareCollage.h"
#include "bench/BenchCommon.h"
#include "bench/CollageRects.h"
#include "bench/PaintToPresent.h"
#include "bench/Events.h"
#include "bench/Inputs.h"
#include "runtime/DoEvents.h"
#include "runtime/Numbers.h"
#include "runtime/FileListBox.h"
#include "runtime/PictureBox.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "runtime/Random.h"
#include "runtime/ResolveColour.h"
#include "runtime/Twips.h"
#include "support/TestSeams.h"
#include "runtime/QtWidget.h"

namespace bench {
void HeldKey(const std::string& inputs);  // HeldKey.cpp
void Loads(const std::string& inputs);    // Loads.cpp
void LoadWays(const std::string& inputs);
void SinglePreview(const std::vector<std::string>& paths);  // SinglePreview.cpp
}

namespace {

using bench::Click;
using bench::EmitMs;
using bench::EmitUnit;
using bench::Median;
using bench::NowMs;
using bench::PaintToPresent;

std::string Arg(int argc, char** argv, int i) {
    if (i >= argc) throw std::runtime_error("missing argument");
    return argv[i];
}

// Lets Qt lay out and paint everything that is pending.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------- load and preview

void Decode(tjhandle handle, const std::vector<unsigned char>& jpeg, unsigned char* pixels, QSize size, int pitch) {
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels, size.width(), pitch, size.height(), TJPF_BGRX, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(handle));
}

// Two photos of about the same megapixels but different sizes, taken in turn:
// each load needs buffers of a size the last one did not have.
std::string Alternate(const std::string& dir, int mp, int r) {
    return r % 2 == 0 ? bench::PhotoPath(dir, mp, 0) : bench::OtherSizePhotoPath(dir, mp);
}

// The least a preview must do with fresh buffers: read and decode the file, shrink
// it smoothly to three quarters with QPainter, AND it onto blue.
double BarePreviewMs(const std::string& path) {
    const double t0 = NowMs();
    const std::vector<unsigned char> jpeg = bench::ReadFile(path);
    tjhandle handle = tjInitDecompress();
    const QSize size = bench::JpegSize(handle, jpeg);
    QImage decoded(size, QImage::Format_RGB32);
    Decode(handle, jpeg, decoded.bits(), size, int(decoded.bytesPerLine()));
    tjDestroy(handle);
    const QSize shown(size.width() * 3 / 4, size.height() * 3 / 4);
    QImage zoom(shown, QImage::Format_RGB32);
    {
        QPainter painter(&zoom);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(), shown), decoded);
    }
    QImage blue(shown, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    {
        QPainter painter(&blue);
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        painter.drawImage(0, 0, zoom);
    }
    return NowMs() - t0;
}

void Preview(const std::string& dir) {
    vizOdeRodid w;
    w.Load();
    Settle();
    const int16_t slot = 2;
    for (int mp : bench::kPhotoMegapixels) {
        const int runs = mp <= 2 ? 16 : mp <= 24 ? 8 : 6;
        std::vector<double> program, floor, zooms;
        for (int r = -2; r < runs; ++r) {  // the first round of each photo warms caches and is dropped
            const std::string path = Alternate(dir, mp, r + 2);
            const double t0 = NowMs();
            w.picSrc(slot).SetPicture(rt::LoadPicture(path).Value());
            const double loaded = NowMs();
            w.ZoomPic(0.75f, slot);
            Settle();  // until the slot is painted
            const double t1 = NowMs();
            zooms.push_back(t1 - loaded);
            const double base = BarePreviewMs(path);
            if (r < 0) continue;
            program.push_back(t1 - t0);
            floor.push_back(base);
        }
        EmitMs("preview " + std::to_string(mp) + " MP, two sizes in turn", Median(program), Median(floor), 0.75);
        std::fprintf(stderr, "preview %d MP: ZoomPic and painting %.1f ms\n", mp, Median(zooms));
        // Leave the slot small so the next size starts from the same state.
        w.picSrc(slot).SetPicture(w.picSrc(0).Picture());
        w.ZoomPic(0.75f, slot);
    }
}

// ---------------------------------------------------------------- tiling

constexpr int kPictures = 1000;

// The same 1,000 paints as a run seeded with seed makes, with bare QPainter calls,
// each picture copied to a screen image as soon as it is painted, as the program
// must show it.
double BarePaintsMs(vizOdeRodid& w, QImage& canvas, QImage& screen, uint32_t seed, int32_t screenW, int32_t screenH) {
    std::vector<QImage> sources;
    std::vector<float> widths, heights;
    for (int j = 0; j < 5; ++j) {
        sources.push_back(rt::WidgetOf(w.picCol(j)).PersistentImage());
        widths.push_back(w.picCol(j).Width());
        heights.push_back(w.picCol(j).Height());
    }
    const QColor desktop = rt::ResolveColour(rt::kDesktopColour);
    rt::SetRandomSeedForTests(seed);
    rt::rtcRandomize();
    const double t0 = NowMs();
    canvas.fill(desktop);
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QPainter present(&screen);
    present.setCompositionMode(QPainter::CompositionMode_Source);
    present.drawImage(0, 0, canvas);
    const bench::CollageRects rects(widths, heights, screenW, screenH);
    for (int n = 0; n < kPictures; ++n) {
        const int j = n % 5;
        const QRect target = rects.Next(j);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != sources[j].size());
        painter.drawImage(target, sources[j]);
        const QRect shown = target.intersected(canvas.rect());
        present.drawImage(shown.topLeft(), canvas, shown);
    }
    painter.end();
    present.end();
    return NowMs() - t0;
}

void Tiling(const std::string& dir, int width, int height) {
    vizOdeRodid w;
    w.Load();
    Settle();
    rt::SetPacingForTests(false);
    int painted = 0;
    rt::SetDoEventsHookForTests([&] { ++painted; });
    const int32_t screenW = rt::CLng(rt::ToTwips(width)), screenH = rt::CLng(rt::ToTwips(height));
    QImage canvas(width, height, QImage::Format_RGB32), screen(width, height, QImage::Format_RGB32);
    const std::string size = std::to_string(width) + "x" + std::to_string(height);

    for (const bool photo : {false, true}) {
        if (photo) {
            for (int16_t i = 0; i < 5; ++i) w.picSrc(i).SetPicture(rt::LoadPicture(bench::PhotoPath(dir, 24, i + 1)).Value());
            w.ZoomPic(0.75f, -1);
            Settle();
        }
        const int runs = photo ? (width > 2000 ? 1 : 3) : 5;
        std::vector<double> program, bare;
        for (int r = photo ? 0 : -1; r < runs; ++r) {
            const uint32_t seed = 1000u + uint32_t(r + 1);
            rt::SetRandomSeedForTests(seed);
            painted = 0;
            const double t0 = NowMs();
            rt::WidgetOf(w.cmdTiling()).click();
            const double t1 = NowMs();
            if (painted != kPictures) std::fprintf(stderr, "painted %d pictures\n", painted);
            Click(rt::WidgetOf(w.Picture3()));  // enables the buttons again
            Settle();
            const double base = BarePaintsMs(w, canvas, screen, seed, screenW, screenH);
            if (r < 0) continue;
            program.push_back((t1 - t0) / kPictures);
            bare.push_back(base / kPictures);
        }
        EmitMs("tiling " + size + (photo ? " five 24 MP" : " built-in") + ", ms/picture", Median(program), Median(bare),
               1.2);
    }
    rt::SetDoEventsHookForTests(nullptr);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Paced(int width, int height) {
    vizOdeRodid w;
    w.Load();
    Settle();
    rt::SetPacingForTests(true);
    constexpr int kPaced = 300;
    int painted = 0;
    // The click arrives with the last picture of pass 60, which then ends the run.
    rt::SetDoEventsHookForTests([&] {
        if (++painted == kPaced) Click(rt::WidgetOf(w.Picture3()));
    });
    std::vector<double> fractions;
    for (int r = 0; r < 3; ++r) {
        painted = 0;
        const double cpu0 = CpuSeconds(), t0 = NowMs();
        rt::WidgetOf(w.cmdTiling()).click();
        const double cpu1 = CpuSeconds(), t1 = NowMs();
        fractions.push_back((cpu1 - cpu0) * 1000 / (t1 - t0));
        Settle();
    }
    rt::SetDoEventsHookForTests(nullptr);
    EmitUnit("tiling paced 300, " + std::to_string(width) + "x" + std::to_string(height) + " built-in",
             "CPU/wall", Median(fractions), 0, 0.10);
}

// Five 24 MP photos in the slots, paced runs of 300 pictures on the real screen
// (Xvfb, under a window manager, maximised), each followed or preceded by the
// same pictures at the same rectangles from a bare QPainter in a window of the
// same size (bench/BareCollage.*): pictures per second over the whole run, the
// 95th percentile from the start of a picture's paint to the end of the update
// that presents it, and the cores used (CPU time over wall time).
double presentStarted = 0;

struct PacedRound {
    double perSecond = 0, p95 = 0, cores = 0;
    double median = 0, presentMedian = 0, presentP95 = 0;  // told on stderr
};

// Times a paced run the same way for both sides.
template <typename Run>
PacedRound TimePacedRun(PaintToPresent& timing, Run run) {
    PaintToPresent::Active() = &timing;
    const double cpu0 = CpuSeconds(), t0 = NowMs();
    const int pictures = run();
    Settle();  // the last picture reaches the screen
    const double cpu1 = CpuSeconds(), t1 = NowMs();
    PaintToPresent::Active() = nullptr;
    return {pictures * 1000.0 / (t1 - t0), timing.Percentile(95),
            (cpu1 - cpu0) * 1000 / (t1 - t0) / double(std::thread::hardware_concurrency()), timing.Percentile(50),
            timing.PresentPercentile(50), timing.PresentPercentile(95)};
}

void Tell(const char* side, int pictures, const PacedRound& r) {
    std::fprintf(stderr, "  %s: %d pictures, %.1f/s; paint to present median %.1f p95 %.1f ms, of which presenting %.1f / %.1f\n",
                 side, pictures, r.perSecond, r.median, r.p95, r.presentMedian, r.presentP95);
}

double MedianOf(const std::vector<PacedRound>& rounds, double PacedRound::*figure) {
    std::vector<double> values;
    for (const PacedRound& r : rounds) values.push_back(r.*figure);
    return Median(values);
}

std::string Samples(const std::vector<PacedRound>& rounds, double PacedRound::*figure) {
    std::string out;
    for (const PacedRound& r : rounds) {
        char value[32];
        std::snprintf(value, sizeof value, "%s%.2f", out.empty() ? "" : " ", r.*figure);
        out += value;
    }
    return out;
}

void PacedPhotos(const std::string& dir, const std::string& only) {
    vizOdeRodid w;
    w.Load();
    Settle();
    for (int16_t i = 0; i < 5; ++i) w.picSrc(i).SetPicture(rt::LoadPicture(bench::PhotoPath(dir, 24, i + 1)).Value());
    w.ZoomPic(0.75f, -1);
    Settle();
    rt::SetPacingForTests(true);
    constexpr int kPaced = 300, kRounds = 5;
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const int32_t screenW = rt::CLng(rt::ToTwips(screen.width())), screenH = rt::CLng(rt::ToTwipsY(screen.height()));
    std::vector<QImage> copies;
    std::vector<float> widths, heights;
    for (int j = 0; j < 5; ++j) {
        copies.push_back(rt::WidgetOf(w.picCol(j)).PersistentImage());
        widths.push_back(w.picCol(j).Width());
        heights.push_back(w.picCol(j).Height());
    }
    const bench::CollageRects rects(widths, heights, screenW, screenH);
    const QColor desktop = rt::ResolveColour(rt::kDesktopColour);
    QWidget& window = *rt::WidgetOf(w.Picture3()).window();

    std::vector<PacedRound> program, bare;
    int differing = 0;
    for (int r = 0; r < kRounds; ++r) {
        const uint32_t seed = 3000u + uint32_t(r);
        std::vector<QRect> programRects, bareRects;
        const auto programRound = [&] {
            PaintToPresent timing;
            int pumped = 0, pictures = 0;
            rt::SetPaintHookForTests([&](const rt::PictureBox& box, const rt::Picture&, const QRect& target) {
                if (&box != &w.Picture3()) return;
                ++pictures;
                programRects.push_back(target);
                if (target.intersects(QRect(QPoint(), window.size()))) timing.PaintStarts();
            });
            rt::SetDoEventsHookForTests([&] {
                if (++pumped == kPaced) Click(rt::WidgetOf(w.Picture3()));
            });
            rt::SetRandomSeedForTests(seed);
            program.push_back(TimePacedRun(timing, [&] {
                rt::WidgetOf(w.cmdTiling()).click();
                return pictures;
            }));
            rt::SetDoEventsHookForTests(nullptr);
            rt::SetPaintHookForTests(nullptr);
            Tell("program", pictures, program.back());
        };
        const auto bareRound = [&] {
            bench::BareCollage collage(screen, desktop.rgb());
            if (!collage.ShowAtSize(window.size()))
                std::fprintf(stderr, "the bare window is %dx%d, not %dx%d\n", collage.width(), collage.height(),
                             window.width(), window.height());
            Settle();
            PaintToPresent timing;
            rt::SetRandomSeedForTests(seed);
            rt::rtcRandomize();
            bare.push_back(TimePacedRun(timing, [&] { return collage.Run(copies, rects, kPaced, timing, &bareRects); }));
            Tell("bare QPainter", int(bareRects.size()), bare.back());
        };
        // Taking turns to go first, so neither always runs on the other's leftovers.
        if (only == "program") programRound();
        else if (only == "bare") bareRound();
        else if (r % 2 == 0) programRound(), bareRound();
        else bareRound(), programRound();
        Settle();
        if (only.empty() && programRects != bareRects) ++differing;
    }
    if (differing) std::fprintf(stderr, "paced: %d rounds painted other rectangles than the bare QPainter\n", differing);
    const std::string name = "paced " + std::to_string(screen.width()) + "x" + std::to_string(screen.height()) +
                             ", five 24 MP photos";
    const double rate = MedianOf(program, &PacedRound::perSecond), bareRate = MedianOf(bare, &PacedRound::perSecond);
    const double p95 = MedianOf(program, &PacedRound::p95), bareP95 = MedianOf(bare, &PacedRound::p95);
    std::fprintf(stderr, "  rounds, program / bare: pictures/s %s / %s; p95 %s / %s ms\n",
                 Samples(program, &PacedRound::perSecond).c_str(), Samples(bare, &PacedRound::perSecond).c_str(),
                 Samples(program, &PacedRound::p95).c_str(), Samples(bare, &PacedRound::p95).c_str());
    if (!only.empty()) return;  // a profile of one side: no figures
    bench::EmitAgainst(name + ", pictures/s against bare QPainter", "pictures/s", rate, bareRate, 0.95, true);
    bench::EmitAgainst(name + ", p95 against bare QPainter", "ms", p95, bareP95, 1.05, false);
    bench::EmitAtLeast(name + ", pictures/s", "pictures/s", rate, 59);
    EmitUnit(name + ", paint to present p95", "ms", p95, 0, 1000.0 / 60);
    EmitUnit(name + ", CPU", "share of cores", MedianOf(program, &PacedRound::cores), 0, 0.5);
}

// ---------------------------------------------------------------- saving

void Save(const std::string& dir) {
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)}) {
        const QImage canvas = bench::PhotoLike(size.width(), size.height(), 7);
        const rt::Picture picture(canvas);
        QByteArray bmp;
        {
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            canvas.save(&buffer, "BMP");
        }
        const std::string programPath = dir + "/Tessaly.bmp";
        const QString barePath = QString::fromStdString(dir + "/bare.bmp");
        std::vector<double> program, bare;
        for (int r = -1; r < 9; ++r) {
            const double t0 = NowMs();
            if (const rt::Result<void> saved = rt::SavePicture(picture, programPath); !saved)
                throw rt::RuntimeError(saved.Reason());
            const double t1 = NowMs();
            QSaveFile file(barePath);
            if (!file.open(QIODevice::WriteOnly) || file.write(bmp) != bmp.size() || !file.commit())
                throw std::runtime_error("bare save failed");
            const double t2 = NowMs();
            if (r < 0) continue;
            program.push_back(t1 - t0);
            bare.push_back(t2 - t1);
        }
        QFile programFile(QString::fromStdString(programPath));
        if (programFile.size() != bmp.size()) std::fprintf(stderr, "bitmaps differ in size\n");
        EmitMs("save " + std::to_string(size.width()) + "x" + std::to_string(size.height()), Median(program),
               Median(bare), 1.2);
    }
}

// ---------------------------------------------------------------- memory

double PeakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void Memory(const std::string& dir) {
    vizOdeRodid w;
    w.Load();
    Settle();
    double needed = 0;
    for (int16_t i = 0; i < 5; ++i) {
        w.picSrc(i).SetPicture(rt::LoadPicture(bench::PhotoPath(dir, 24, i + 1)).Value());
        w.ZoomPic(0.75f, i);
        Settle();
    }
    for (int i = 0; i < 5; ++i)
        needed += double(w.picSrc(i).Picture().Pixels().sizeInBytes() + rt::WidgetOf(w.picZoom(i)).PersistentImage().sizeInBytes() +
                         rt::WidgetOf(w.picCol(i)).PersistentImage().sizeInBytes());
    EmitUnit("memory, five 24 MP photos", "MB peak RSS", PeakResidentMb(), needed / (1024 * 1024), 1.15);
}

// ---------------------------------------------------------------- file list

void FileList(const std::string& dir) {
    const char* kPattern = "*.bmp;*.jpg;*.jpeg;*.gif";
    const QStringList filters = {"*.bmp", "*.jpg", "*.jpeg", "*.gif"};
    QWidget window;
    window.resize(600, 400);
    rt::FileListBox list(rt::InWidget(&window));
    rt::WidgetOf(list).setGeometry(10, 10, 300, 300);
    list.SetPattern(kPattern);
    window.show();
    Settle();
    const struct {
        std::string folder;
        int count;
        const char* kind;
    } folders[] = {
        {bench::FolderPath(dir, 10'000), 10'000, "a tenth pictures"},
        {bench::FolderPath(dir, 100'000), 100'000, "a tenth pictures"},
        {bench::PictureFolderPath(dir, 100'000), 100'000, "all pictures"},
    };
    for (const auto& f : folders) {
        std::vector<double> program, bare;
        for (int r = -1; r < (f.count > 10'000 ? 7 : 11); ++r) {
            list.SetPath(dir);  // somewhere small, so that each run lists the folder afresh
            Settle();
            // Alternating which goes first, so neither always finds the other's leftovers.
            double listMs = 0, entryListMs = 0;
            qsizetype expected = 0;
            for (int half = 0; half < 2; ++half) {
                if ((half == 0) == (r % 2 == 0)) {
                    const double t0 = NowMs();
                    list.SetPath(f.folder);
                    Settle();  // until the list shows them
                    listMs = NowMs() - t0;
                } else {
                    const double t0 = NowMs();
                    const QStringList names = QDir(QString::fromStdString(f.folder))
                                                  .entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase);
                    entryListMs = NowMs() - t0;
                    expected = names.size();
                }
            }
            if (list.ListCount() != expected)
                std::fprintf(stderr, "%d listed, %d expected\n", list.ListCount(), int(expected));
            if (r < 0) continue;
            program.push_back(listMs);
            bare.push_back(entryListMs);
        }
        EmitMs("file list, " + std::to_string(f.count) + " files, " + f.kind, Median(program), Median(bare), 1.15);
    }
}

// Tells the paced figure when a window's update has been painted and flushed.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const bool update = event->type() == QEvent::UpdateRequest;
        if (update) presentStarted = NowMs();
        const bool result = QApplication::notify(receiver, event);
        if (update && PaintToPresent::Active()) PaintToPresent::Active()->Presented(presentStarted);
        return result;
    }
};

void SetScreen(int width, int height) {
    const std::string config = QDir::tempPath().toStdString() + "/tessaly-bench-screen-" + std::to_string(width) +
                               "x" + std::to_string(height) + ".json";
    std::ofstream(config) << "{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": " << width
                          << ", \"height\": " << height << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                          << "\"dpr\": 1}]}\n";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = Arg(argc, argv, 1);
        if (command == "make-inputs") return bench::MakeInputs(Arg(argc, argv, 2));

        int width = 1920, height = 1080;
        if (command == "tiling") width = std::stoi(Arg(argc, argv, 3)), height = std::stoi(Arg(argc, argv, 4));
        if (command == "paced") width = std::stoi(Arg(argc, argv, 2)), height = std::stoi(Arg(argc, argv, 3));
        if (command != "paced-photos") SetScreen(width, height);  // that one runs on the real screen
        int qtArgc = 1;
        BenchApplication application(qtArgc, argv);

        if (command == "load") bench::Loads(Arg(argc, argv, 2));
        else if (command == "load-ways") bench::LoadWays(Arg(argc, argv, 2));
        else if (command == "single-preview") bench::SinglePreview(std::vector<std::string>(argv + 2, argv + argc));
        else if (command == "preview") Preview(Arg(argc, argv, 2));
        else if (command == "paced-photos") PacedPhotos(Arg(argc, argv, 2), argc > 3 ? argv[3] : "");
        else if (command == "tiling") Tiling(Arg(argc, argv, 2), width, height);
        else if (command == "paced") Paced(width, height);
        else if (command == "save") Save(Arg(argc, argv, 2));
        else if (command == "memory") Memory(Arg(argc, argv, 2));
        else if (command == "filelist") FileList(Arg(argc, argv, 2));
        else if (command == "heldkey") bench::HeldKey(Arg(argc, argv, 2));
        else throw std::runtime_error("unknown command " + command);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaly-bench: %s\n", e.what());
        return 1;
    }
}
