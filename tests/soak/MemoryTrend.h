#pragma once
// Whether memory grows over a long run, judged from many samples: the slope is
// the median of the slopes between every two samples (Theil and Sen), so a few
// samples pushed up by a busy machine, or taken while a decode held a picture,
// move it little, while a leak moves every pair the same way.
#include <vector>

namespace soak {

// The growth the slope makes over the whole series, in the samples' unit.
// Needs at least two samples.
double TrendOverSeries(const std::vector<double>& samples);
// The same in percent of the median sample.
double TrendGrowthPercent(const std::vector<double>& samples);

// How far apart the levels that memory held for two samples or more lie, in
// percent of the lowest: each sample is taken as the median of itself and its
// two neighbours, so one sample that a busy moment pushed up or down, with the
// next back, is left out, while a level kept for two samples counts.
// Needs at least three samples.
double LastingSpreadPercent(const std::vector<double>& samples);

}  // namespace soak
