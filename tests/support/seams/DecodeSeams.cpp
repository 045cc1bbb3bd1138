// Background decodes: a look at each one as it starts, and a wait until none runs.
#include <condition_variable>
#include <mutex>

#include "runtime/DecodeJob.h"
#include "runtime/DecodeWorkers.h"
#include "support/TestSeams.h"
#include "support/seams/Wrap.h"

namespace rt {
namespace {

std::mutex mutex;
std::function<void(const std::string&)> decodeHook;
// Tasks posted to the decode workers and not yet returned, guarded by mutex.
int running = 0;
std::condition_variable ended;

std::function<void(const std::string&)> DecodeHook() {
    const std::lock_guard<std::mutex> lock(mutex);
    return decodeHook;
}

}  // namespace

void SetDecodeHookForTests(std::function<void(const std::string& path)> hook) {
    const std::lock_guard<std::mutex> lock(mutex);
    decodeHook = std::move(hook);
}

void WaitForDecodesForTests() {
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [] { return running == 0; });
}

}  // namespace rt

// rt::DecodeJob::Run(), on the worker
TESSALY_WRAP(void, _ZN2rt9DecodeJob3RunEv, (rt::DecodeJob * job)) {
    if (const auto hook = rt::DecodeHook()) hook(job->path);
    TESSALY_REAL(_ZN2rt9DecodeJob3RunEv)(job);
}

// rt::DecodeWorkers::Post(std::function<void()>): a task counts until it has
// returned, what it posts to the event queue included, and let go of what it
// holds (a job whose pictures a test then expects to be gone).
TESSALY_WRAP(void, _ZN2rt13DecodeWorkers4PostESt8functionIFvvEE, (rt::DecodeWorkers * workers, std::function<void()> task)) {
    {
        const std::lock_guard<std::mutex> lock(rt::mutex);
        ++rt::running;
    }
    TESSALY_REAL(_ZN2rt13DecodeWorkers4PostESt8functionIFvvEE)(workers, [task = std::move(task)]() mutable {
        task();
        task = nullptr;
        const std::lock_guard<std::mutex> lock(rt::mutex);
        --rt::running;
        rt::ended.notify_all();
    });
}
