#include "runtime/BandWorkers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace rt::BandWorkers {
namespace {

// The bands of one Run: whoever is free takes the next band number.
struct Batch {
    Batch(const std::function<void(int)>& b, int n) : band(b), count(n) {}

    // Draws bands until none is left to take.
    void Work() {
        for (int k; (k = next.fetch_add(1)) < count;) {
            band(k);
            const std::lock_guard<std::mutex> lock(mutex);
            if (++finished == count) allFinished.notify_all();
        }
    }
    bool AllTaken() const { return next.load() >= count; }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        allFinished.wait(lock, [this] { return finished == count; });
    }

    // Called only for a band taken, hence before Run returns.
    const std::function<void(int)>& band;
    const int count;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable allFinished;
    int finished = 0;
};

struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Batch>> batches;  // with bands not yet taken, oldest first
    int started = 0;

    void Serve() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] {
                while (!batches.empty() && batches.front()->AllTaken()) batches.pop_front();
                return !batches.empty();
            });
            const std::shared_ptr<Batch> batch = batches.front();
            lock.unlock();
            batch->Work();
            lock.lock();
        }
    }
};

// Never destroyed: workers wait on it while the program ends.
Pool& ThePool() {
    static auto* pool = new Pool;
    return *pool;
}

}  // namespace

void Run(int count, const std::function<void(int)>& band) {
    if (count <= 0) return;
    if (count == 1) {
        band(0);
        return;
    }
    const auto batch = std::make_shared<Batch>(band, count);
    Pool& pool = ThePool();
    {
        const std::lock_guard<std::mutex> lock(pool.mutex);
        pool.batches.push_back(batch);
        for (const int wanted = std::min(count - 1, kMaxWorkers); pool.started < wanted; ++pool.started)
            std::thread([&pool] {
                pthread_setname_np(pthread_self(), kWorkerName);
                pool.Serve();
            }).detach();
    }
    pool.wake.notify_all();
    batch->Work();
    batch->Wait();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    pool.batches.erase(std::remove(pool.batches.begin(), pool.batches.end(), batch), pool.batches.end());
}

int Started() {
    const std::lock_guard<std::mutex> lock(ThePool().mutex);
    return ThePool().started;
}

}  // namespace rt::BandWorkers
