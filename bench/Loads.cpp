// Loading photos against decoding them into a buffer that is ready, back to back
// and at a person's pace, with the ways the program may get fresh pixel memory.
#include <turbojpeg.h>

#include <QSize>
#include <chrono>
#include <cstdio>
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
    const char* name;  // "" for the program's own choice
    std::optional<bool> hugePages;
    std::optional<bool> pagesAhead;
};

struct Timing {
    double load = 0;
    double ready = 0;
};

// Medians of LoadPicture and of TurboJPEG decoding the same file, already in memory,
// into a buffer touched beforehand (what tjbench measures), each load paceMs after
// the previous picture was released.
Timing Measure(const std::string& dir, int mp, int paceMs, int runs) {
    tjhandle handle = tjInitDecompress();
    const std::vector<unsigned char> jpegs[2] = {ReadFile(InTurn(dir, mp, 0)), ReadFile(InTurn(dir, mp, 1))};
    const QSize sizes[2] = {JpegSize(handle, jpegs[0]), JpegSize(handle, jpegs[1])};
    const size_t largest =
        size_t(std::max(sizes[0].width() * sizes[0].height(), sizes[1].width() * sizes[1].height()));
    std::vector<unsigned char> pixels(largest * 4, 0);
    std::vector<double> program, floor;
    for (int r = -2; r < runs; ++r) {  // the first round of each photo warms caches and is dropped
        const int k = (r + 2) % 2;
        if (paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
        const double t0 = NowMs();
        rt::Picture picture = rt::LoadPicture(InTurn(dir, mp, k)).Value();
        const double t1 = NowMs();
        picture = rt::Picture();
        const double t2 = NowMs();
        if (tjDecompress2(handle, jpegs[k].data(), jpegs[k].size(), pixels.data(), sizes[k].width(),
                          sizes[k].width() * 4, sizes[k].height(), TJPF_BGRX, 0) != 0)
            throw std::runtime_error(tjGetErrorStr2(handle));
        const double t3 = NowMs();
        if (r < 0) continue;
        program.push_back(t1 - t0);
        floor.push_back(t3 - t2);
    }
    tjDestroy(handle);
    return {Median(program), Median(floor)};
}

}  // namespace

// The figures: back to back and at a 3 s pace, as the program loads.
void Loads(const std::string& dir) {
    for (int mp : {12, 24, 50}) {
        const Timing t = Measure(dir, mp, 0, mp <= 24 ? 10 : 6);
        EmitMs("load " + std::to_string(mp) + " MP, two sizes in turn", t.load, t.ready, 1.05);
    }
    for (int mp : {12, 24, 50}) {
        const Timing t = Measure(dir, mp, 3000, 4);
        EmitMs("load " + std::to_string(mp) + " MP at a 3 s pace", t.load, t.ready, 1.05);
    }
}

// Every way of getting fresh memory, back to back and at a 3 s pace: the table
// the program's choice was made from.
void LoadWays(const std::string& dir) {
    const Way ways[] = {
        {"huge pages, pages ahead", true, true},
        {"huge pages", true, false},
        {"4 KB pages, pages ahead", false, true},
        {"4 KB pages", false, false},
    };
    for (const int paceMs : {0, 3000})
        for (int mp : {12, 24, 50})
            for (const Way& way : ways) {
                rt::SetHugePixelPagesForTests(way.hugePages);
                rt::SetPagesAheadForTests(way.pagesAhead);
                const Timing t = Measure(dir, mp, paceMs, paceMs ? 4 : (mp <= 24 ? 10 : 6));
                EmitMs("load " + std::to_string(mp) + " MP" + (paceMs ? " at a 3 s pace" : " back to back") + ", " +
                           way.name,
                       t.load, t.ready, 1.05);
            }
    rt::SetHugePixelPagesForTests(std::nullopt);
    rt::SetPagesAheadForTests(std::nullopt);
}

}  // namespace bench
