#pragma once
// SIGTERM, SIGINT and SIGHUP (the desktop at logout, Ctrl+C, a closed
// terminal) are held back while one of these lives (a save writing and
// replacing its file): one that arrives meanwhile is noted, and raised again
// once it ends. Blocking them would not do, since any other thread of the
// process may be the one the signal is delivered to.
#include <csignal>
#include <iterator>

namespace rt {

class SignalsHeldBack {
public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    static void Note(int sig);
    // The first signal noted while held; 0 when none came.
    static inline volatile sig_atomic_t pending_ = 0;
    // The dispositions to put back, one per signal of kSignals.
    struct sigaction old_[std::size(kSignals)] {};
};

}  // namespace rt
