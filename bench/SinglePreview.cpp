// One preview as it used to be made, on the user-interface thread and nothing
// ahead: LoadPicture, the slot's picture, ZoomPic. The reference of the stepping
// figures, on the photos they step through.
#include <cstdio>
#include <string>
#include <vector>

#include "app/vizOdeRodid.h"
#include "bench/BenchCommon.h"
#include "runtime/PictureFiles.h"

namespace bench {

void SinglePreview(const std::vector<std::string>& paths) {
    vizOdeRodid w;
    w.Load();
    const int16_t slot = 2;
    std::vector<double> times;
    for (int r = -1; r < 3; ++r)  // the first round warms caches and is dropped
        for (const std::string& path : paths) {
            w.picSrc(slot).SetPicture(w.picSrc(0).Picture());
            w.ZoomPic(0.75f, slot);
            const double t0 = NowMs();
            w.picSrc(slot).SetPicture(rt::LoadPicture(path).Value());
            w.ZoomPic(0.75f, slot);
            const double t1 = NowMs();
            if (r >= 0) times.push_back(t1 - t0);
        }
    std::printf("{\"reference_ms\": %.3f}\n", Median(times));
    std::fflush(stdout);
}

}  // namespace bench
