#pragma once
// The threads that decode for every loader: two, long-lived, since a thread per
// decode would leave the allocator an arena and a cached stack for each one.
// Tasks run in the order posted, at most kThreads at once. Never destroyed, so a
// worker can still be running a task while the program ends.
#include <functional>

namespace rt {

class DecodeWorkers {
public:
    // Also the bound on one loader's decodes: superseded ones stop within a moment,
    // and this bounds the memory they hold meanwhile.
    static constexpr int kThreads = 2;

    static DecodeWorkers& Instance();

    // Runs task on a worker, at once if one is idle.
    void Post(std::function<void()> task);

    // Tasks posted and not yet finished, queued ones included.
    static int Running();

private:
    DecodeWorkers();
    void Serve();

    struct State;
    State& state_;
};

}  // namespace rt
