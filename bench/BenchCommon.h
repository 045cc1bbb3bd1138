#pragma once
// Shared pieces of the benchmark programs: clocks, medians and one line of JSON
// per figure on stdout, which scripts/bench gathers into its table.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The q-quantile of values (0.25 and 0.75: the quartiles), interpolated.
inline double Quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = q * double(values.size() - 1);
    const size_t below = size_t(at);
    const double above = below + 1 < values.size() ? values[below + 1] : values[below];
    return values[below] + (above - values[below]) * (at - double(below));
}

// A figure in milliseconds against its baseline measured beside each sample:
// the medians, their ratio, and the quartiles of the samples and of the
// sample-by-sample ratios.
inline void EmitMsSpread(const std::string& figure, const std::vector<double>& ms, const std::vector<double>& baseline,
                         const std::vector<double>& ratios, double target) {
    const double m = Median(ms), b = Median(baseline);
    std::printf("{\"figure\": \"%s\", \"median_ms\": %.3f, \"baseline\": %.3f, \"ratio\": %.3f, \"target\": %.2f, "
                "\"samples\": %zu, \"iqr_ms\": [%.3f, %.3f], \"baseline_iqr_ms\": [%.3f, %.3f], "
                "\"ratio_median\": %.3f, \"ratio_iqr\": [%.3f, %.3f]}\n",
                figure.c_str(), m, b, b > 0 ? m / b : 0.0, target, ms.size(), Quantile(ms, 0.25), Quantile(ms, 0.75),
                Quantile(baseline, 0.25), Quantile(baseline, 0.75), Median(ratios), Quantile(ratios, 0.25),
                Quantile(ratios, 0.75));
    std::fflush(stdout);
}

// A figure in milliseconds against its baseline; target bounds the ratio.
inline void EmitMs(const std::string& figure, double ms, double baseline, double target) {
    std::printf("{\"figure\": \"%s\", \"median_ms\": %.3f, \"baseline\": %.3f, \"ratio\": %.3f, \"target\": %.2f}\n",
                figure.c_str(), ms, baseline, baseline > 0 ? ms / baseline : 0.0, target);
    std::fflush(stdout);
}

// A figure in its own unit. Without a baseline the target bounds the value itself.
inline void EmitUnit(const std::string& figure, const std::string& unit, double value, double baseline,
                     double target) {
    if (baseline > 0)
        std::printf("{\"figure\": \"%s\", \"unit\": \"%s\", \"median\": %.3f, \"baseline\": %.3f, \"ratio\": %.3f, "
                    "\"target\": %.2f}\n",
                    figure.c_str(), unit.c_str(), value, baseline, value / baseline, target);
    else
        std::printf("{\"figure\": \"%s\", \"unit\": \"%s\", \"median\": %.3f, \"baseline\": null, \"ratio\": null, "
                    "\"target\": %.2f}\n",
                    figure.c_str(), unit.c_str(), value, target);
    std::fflush(stdout);
}

// A figure that must reach target, a rate for instance.
inline void EmitAtLeast(const std::string& figure, const std::string& unit, double value, double target) {
    std::printf("{\"figure\": \"%s\", \"unit\": \"%s\", \"median\": %.3f, \"baseline\": null, \"ratio\": null, "
                "\"target\": %.2f, \"at_least\": true}\n",
                figure.c_str(), unit.c_str(), value, target);
    std::fflush(stdout);
}

// A figure against a baseline measured in the same run, in the figure's own unit;
// the target bounds the ratio from below (atLeast) or from above.
inline void EmitAgainst(const std::string& figure, const std::string& unit, double value, double baseline,
                        double target, bool atLeast) {
    std::printf("{\"figure\": \"%s\", \"unit\": \"%s\", \"median\": %.3f, \"baseline\": %.3f, \"ratio\": %.3f, "
                "\"target\": %.2f%s}\n",
                figure.c_str(), unit.c_str(), value, baseline, baseline > 0 ? value / baseline : 0.0, target,
                atLeast ? ", \"at_least\": true" : "");
    std::fflush(stdout);
}

}  // namespace bench
