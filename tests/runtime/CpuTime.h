// CPU seconds spent, which a busy machine hardly moves, unlike the wall clock:
// the whole process's (decodes may hand rows to helper threads) and the
// calling thread's alone.
#pragma once

namespace cputime {

double ProcessSeconds();
double ThreadSeconds();
// Every thread's but the caller's: the workers' share while the caller waits.
inline double OthersSeconds() { return ProcessSeconds() - ThreadSeconds(); }

}  // namespace cputime
