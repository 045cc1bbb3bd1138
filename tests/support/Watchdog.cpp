/*
 * A thread sleeps until the destructor sets done_ or the time runs out; in the second case it ends
 * the process.
 */
#include "Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

Watchdog::Watchdog(int seconds, std::string what, int status, std::function<void()> last)
    : what_(std::move(what)), last_(std::move(last)) {
    thread_ = std::thread([this, seconds, status] {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
            std::fprintf(stderr, "FROZEN: %s did not finish within %d s\n", what_.c_str(), seconds);
            std::fflush(stderr);
            if (last_) last_();
            // Skips destructors and exit handlers, which could themselves block on whatever hangs.
            std::_Exit(status);
        }
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

}  // namespace testsupport
