/*
 * Measures how far a series of samples climbs and how far its level shifts for longer than a
 * moment; medians of pairwise slopes and of neighbouring triples keep a lone spike from deciding
 * either. The spread needs at least three samples.
 */
#include "MemoryTrend.h"

#include <algorithm>
#include <cstddef>

namespace soak {
namespace {
double Median(std::vector<double> values) {
    const auto middle = values.begin() + long(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    if (values.size() % 2) return *middle;
    // nth_element leaves the smaller values before middle, so their maximum is the other central
    // one: {4, 1, 3, 2} gives (3 + 2) / 2 = 2.5.
    return (*middle + *std::max_element(values.begin(), middle)) / 2;
}
}  // namespace

double TrendOverSeries(const std::vector<double>& samples) {
    std::vector<double> slopes;
    for (size_t i = 0; i < samples.size(); ++i)
        for (size_t j = i + 1; j < samples.size(); ++j) slopes.push_back((samples[j] - samples[i]) / double(j - i));
    return Median(slopes) * double(samples.size() - 1);
}

double TrendGrowthPercent(const std::vector<double>& samples) { return 100.0 * TrendOverSeries(samples) / Median(samples); }

double LastingSpreadPercent(const std::vector<double>& samples) {
    std::vector<double> levels;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The ends have one neighbour: they take the three samples nearest them.
        const size_t first = std::min(i == 0 ? 0 : i - 1, samples.size() - 3);
        levels.push_back(Median({samples.begin() + long(first), samples.begin() + long(first) + 3}));
    }
    const auto [least, most] = std::minmax_element(levels.begin(), levels.end());
    return 100.0 * (*most - *least) / *least;
}

}  // namespace soak
