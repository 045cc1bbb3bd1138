#include "runtime/DecodeWorkers.h"

#include <malloc.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>


namespace rt {
namespace {

// Read without the lock by Running; changed only under State::mutex.
std::atomic<int> gRunning{0};

}  // namespace

// Guarded by mutex: threads <= kThreads; idle of them wait for a task; running
// counts tasks from Post until they return.
struct DecodeWorkers::State {
    std::mutex mutex;
    std::condition_variable wake;  // a task was posted
    std::deque<std::function<void()>> tasks;
    int threads = 0;
    int idle = 0;
};

DecodeWorkers& DecodeWorkers::Instance() {
    static auto* workers = new DecodeWorkers;
    return *workers;
}

DecodeWorkers::DecodeWorkers() : state_(*new State) {
    // A picture is made on a worker and freed on the user-interface thread. In an
    // arena of its own, the worker's freed photos stay resident (tens of MB that
    // malloc_trim does not give back); in the one arena they are returned as before.
    mallopt(M_ARENA_MAX, 1);
}

void DecodeWorkers::Post(std::function<void()> task) {
    const std::lock_guard<std::mutex> lock(state_.mutex);
    ++gRunning;
    state_.tasks.push_back(std::move(task));
    if (state_.idle == 0 && state_.threads < kThreads) {
        ++state_.threads;
        std::thread([this] { Serve(); }).detach();
    }
    state_.wake.notify_one();
}

void DecodeWorkers::Serve() {
    std::unique_lock<std::mutex> lock(state_.mutex);
    for (;;) {
        ++state_.idle;
        state_.wake.wait(lock, [this] { return !state_.tasks.empty(); });
        --state_.idle;
        std::function<void()> task = std::move(state_.tasks.front());
        state_.tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        --gRunning;
    }
}

int DecodeWorkers::Running() { return gRunning.load(); }

}  // namespace rt
