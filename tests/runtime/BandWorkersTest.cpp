// The band workers run every band of a call exactly once, also when several
// threads hand them bands at the same time, and return only when all have ended.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/BandWorkers.h"

namespace {

TEST(BandWorkers, EveryBandOnceAndAllEndedOnReturn) {
    const int counts[] = {0, 1, 2, 8, 30};
    for (const int count : counts) {
        SCOPED_TRACE(testing::Message() << count << " bands");
        std::vector<std::atomic<int>> runs(size_t(count) + 1);
        rt::BandWorkers::Run(count, [&](int k) { runs[size_t(k)].fetch_add(1); });
        for (int k = 0; k < count; ++k) EXPECT_EQ(runs[size_t(k)].load(), 1) << "band " << k;
        EXPECT_EQ(runs[size_t(count)].load(), 0) << "no band past the last";
    }
    EXPECT_LE(rt::BandWorkers::Started(), rt::BandWorkers::kMaxWorkers);
}

TEST(BandWorkers, CallersAtOnceEachGetTheirOwnBands) {
    constexpr int kCallers = 4, kCalls = 200, kBands = 6;
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&wrong] {
            for (int i = 0; i < kCalls; ++i) {
                int done[kBands] = {};
                rt::BandWorkers::Run(kBands, [&](int k) { ++done[k]; });
                for (const int d : done)
                    if (d != 1) ++wrong;
            }
        });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
