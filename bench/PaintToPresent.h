#pragma once
// Times from the start of a picture's paint to the end of the update that
// presents it, the same way for the program and for its bare baseline: the
// paint says when it starts, the application says when a window's update has
// been painted and flushed.
#include <algorithm>
#include <vector>

#include "bench/BenchCommon.h"

namespace bench {

class PaintToPresent {
public:
    // A picture's paint begins; the first of several before one present counts.
    // Only a picture with a part in the window: one wholly outside it is never
    // presented, and timing it would count the wait for the next picture's present.
    void PaintStarts() {
        if (started_ < 0) started_ = NowMs();
    }
    // An update that began at updateStarted was painted and flushed to the window system.
    void Presented(double updateStarted) {
        if (started_ < 0) return;
        const double now = NowMs();
        latencies_.push_back(now - started_);
        presents_.push_back(now - updateStarted);
        started_ = -1;
    }
    // Of the times from paint to present, or of the presents alone.
    double Percentile(int p) const { return Of(latencies_, p); }
    double PresentPercentile(int p) const { return Of(presents_, p); }
    // The one that the application tells of presents, if any.
    static PaintToPresent*& Active() {
        static PaintToPresent* active = nullptr;
        return active;
    }

private:
    static double Of(std::vector<double> values, int p) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, values.size() * size_t(p) / 100)];
    }

    double started_ = -1;
    std::vector<double> latencies_, presents_;
};

}  // namespace bench
