#pragma once
// Turns a hang into a failure: when the scope it guards has not ended within
// its bound, it says on stderr what hung, runs its last act (which may wake
// the hung thread) and ends the process with the given status, failed.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class Watchdog {
public:
    Watchdog(int seconds, std::string what, int status, std::function<void()> last = {});
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::string what_;
    std::function<void()> last_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace testsupport
