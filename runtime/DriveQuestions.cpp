#include "runtime/DriveQuestions.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace rt {
namespace {

// One question's answer; done once answer is set, by the thread that asked the drive.
struct Question {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool answer = false;
};

// The questions that missed their deadline, by drive: at most one per drive,
// dropped once it is done and the drive is asked again.
struct Questions {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Question>> unanswered;
};

// Never destroyed: a thread stuck in a dead mount may outlive main().
Questions& Pending() {
    static Questions* questions = new Questions;
    return *questions;
}

}  // namespace

Failure NotAnswering(const std::string& drive) { return Failure{"ドライブ「" + drive + "」が応答しません。"}; }

Result<bool> AskDrive(const std::string& drive, bool (*question)(const std::string&), const std::string& path) {
    Questions& pending = Pending();
    {
        const std::lock_guard lock(pending.mutex);
        const auto it = pending.unanswered.find(drive);
        if (it != pending.unanswered.end()) {
            const std::lock_guard answerLock(it->second->mutex);
            if (!it->second->done) return NotAnswering(drive);
            pending.unanswered.erase(it);
        }
    }
    auto asked = std::make_shared<Question>();
    try {
        // The thread holds only what it shares with us, so it may finish after anything else has gone.
        std::thread([asked, question, path] {
            const bool answer = question(path);
            {
                const std::lock_guard lock(asked->mutex);
                asked->answer = answer;
                asked->done = true;
            }
            asked->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to ask on: the drive is taken as not answering rather than asked here, where it could freeze us.
        return NotAnswering(drive);
    }
    std::unique_lock lock(asked->mutex);
    if (asked->answered.wait_for(lock, std::chrono::milliseconds(kDriveAnswerMs), [&] { return asked->done; }))
        return asked->answer;
    lock.unlock();
    const std::lock_guard pendingLock(pending.mutex);
    pending.unanswered[drive] = asked;
    return NotAnswering(drive);
}

}  // namespace rt
