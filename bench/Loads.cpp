// Loading photos against decoding them into a buffer that is ready, back to back
// and at a person's pace, with the ways the program may get fresh pixel memory.
#include <turbojpeg.h>

#include <QSize>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchCommon.h"
#include "bench/Inputs.h"
#include "runtime/PictureFiles.h"
#include "runtime/PictureImage.h"
#include "support/TestSeams.h"

namespace bench {
namespace {

// Two photos of about the same megapixels but different sizes, taken in turn:
// each load needs buffers of a size the last one did not have.
std::string InTurn(const std::string& dir, int mp, int r) {
    return r % 2 == 0 ? PhotoPath(dir, mp, 0) : OtherSizePhotoPath(dir, mp);
}

struct Way {
    std::string name;  // "" for the program's own choice
    std::optional<bool> hugePages;
    std::optional<bool> pagesAhead;
    std::optional<bool> leapAhead;
};

struct Samples {
    std::vector<double> load, ready;
};

// The two photos of a size class, in memory for the decode into a ready buffer.
class Reference {
public:
    Reference(const std::string& dir, int mp) : handle_(tjInitDecompress()) {
        for (int k = 0; k < 2; ++k) {
            jpegs_[k] = ReadFile(InTurn(dir, mp, k));
            sizes_[k] = JpegSize(handle_, jpegs_[k]);
        }
        const size_t largest = size_t(std::max(sizes_[0].width() * sizes_[0].height(), sizes_[1].width() * sizes_[1].height()));
        pixels_.assign(largest * 4, 0);  // allocated and touched before any figure
    }
    ~Reference() { tjDestroy(handle_); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    // What tjbench measures: tjDecompress2 of photo k, already in memory, into the ready buffer.
    double DecodeMs(int k) {
        const double t0 = NowMs();
        if (tjDecompress2(handle_, jpegs_[k].data(), jpegs_[k].size(), pixels_.data(), sizes_[k].width(),
                          sizes_[k].width() * 4, sizes_[k].height(), TJPF_BGRX, 0) != 0)
            throw std::runtime_error(tjGetErrorStr2(handle_));
        return NowMs() - t0;
    }

private:
    tjhandle handle_;
    std::vector<unsigned char> jpegs_[2];
    QSize sizes_[2];
    std::vector<unsigned char> pixels_;
};

void Choose(const Way& way) {
    rt::SetHugePixelPagesForTests(way.hugePages);
    rt::SetPagesAheadForTests(way.pagesAhead);
    rt::SetPagesAheadLeapForTests(way.leapAhead);
}

// LoadPicture of photo k in the way chosen, then (the picture released) the
// decode into the ready buffer, each load paceMs after the previous picture went.
void Round(const std::string& dir, int mp, int k, int paceMs, Reference& reference, Samples* into) {
    if (paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
    const double t0 = NowMs();
    rt::Picture picture = rt::LoadPicture(InTurn(dir, mp, k)).Value();
    const double t1 = NowMs();
    picture = rt::Picture();
    const double ready = reference.DecodeMs(k);
    if (!into) return;
    into->load.push_back(t1 - t0);
    into->ready.push_back(ready);
}

// Each way's loads one after another, so that every load follows one of its own
// kind (what the kernel does with a freed buffer depends on its pages); the
// first load of each block, which follows another way's, is dropped. Two passes,
// the second in reverse order, so that the ways meet the machine's changing
// load alike.
std::vector<Samples> Measure(const std::string& dir, int mp, int paceMs, int runs, const std::vector<Way>& ways) {
    Reference reference(dir, mp);
    std::vector<Samples> samples(ways.size());
    int k = 0;  // the photo: the two take turns throughout
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < ways.size(); ++i) {
            const size_t w = pass == 0 ? i : ways.size() - 1 - i;
            Choose(ways[w]);
            const int loads = pass == 0 ? runs / 2 : runs - runs / 2;
            for (int r = -1; r < loads; ++r, k = 1 - k)
                Round(dir, mp, k, paceMs, reference, r < 0 ? nullptr : &samples[w]);
        }
    Choose({});
    return samples;
}

void Emit(const std::string& figure, const Samples& s) {
    std::vector<double> ratios;
    for (size_t i = 0; i < s.load.size(); ++i) ratios.push_back(s.load[i] / s.ready[i]);
    EmitMsSpread(figure, s.load, s.ready, ratios, 1.05);
}

std::string Pace(int paceMs) { return paceMs ? " at a 3 s pace" : " back to back"; }

}  // namespace

// The figures: back to back and at a 3 s pace, as the program loads.
void Loads(const std::string& dir) {
    for (const int paceMs : {0, 3000})
        for (int mp : {12, 24, 50}) {
            // Enough loads that a slow minute moves the medians little: on a
            // shared host the same decode drifts by a tenth from minute to minute.
            const int runs = paceMs ? 16 : mp <= 24 ? 32 : 20;
            const Samples s = Measure(dir, mp, paceMs, runs, {Way{}})[0];
            Emit("load " + std::to_string(mp) + " MP" + (paceMs ? " at a 3 s pace" : ", two sizes in turn"), s);
        }
}

// Every way of getting fresh memory, back to back and at a 3 s pace: the table
// the program's choice was made from.
void LoadWays(const std::string& dir) {
    const std::vector<Way> ways = {
        {"as the program chooses", {}, {}, {}},
        {"huge pages, pages ahead, leaping", true, true, true},
        {"huge pages, pages ahead", true, true, false},
        {"huge pages", true, false, {}},
        {"4 KB pages, pages ahead, leaping", false, true, true},
        {"4 KB pages, pages ahead", false, true, false},
        {"4 KB pages", false, false, {}},
    };
    for (const int paceMs : {0, 3000})
        for (int mp : {12, 24, 50}) {
            const std::vector<Samples> samples = Measure(dir, mp, paceMs, paceMs ? 6 : 12, ways);
            for (size_t w = 0; w < ways.size(); ++w)
                Emit("load " + std::to_string(mp) + " MP" + Pace(paceMs) + ", " + ways[w].name, samples[w]);
        }
}

}  // namespace bench
