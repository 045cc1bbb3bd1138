#pragma once
// Threads that stay alive to draw bands of one picture in parallel. Starting and
// joining threads for every picture costs more than the bands of a small stretch
// take, and every exited thread's stack is unmapped, which makes the kernel flush
// the address translations of every core running the process.
#include <functional>

namespace rt {

namespace BandWorkers {

// Runs band(0) to band(count - 1), up to kMaxWorkers + 1 at a time, and returns
// when every one has ended. The calling thread draws bands too, so a call makes
// progress even while every worker is busy with another caller's bands. Calls
// from several threads at once are fine; each waits for its own bands only.
void Run(int count, const std::function<void(int)>& band);

// Worker threads started so far; they are never stopped.
int Started();

constexpr int kMaxWorkers = 7;
// What the workers are called in /proc and in profilers.
constexpr const char* kWorkerName = "band worker";

}  // namespace BandWorkers

}  // namespace rt
