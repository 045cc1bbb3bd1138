#pragma once
// Asking a drive something with a deadline. Each question runs on a thread of
// its own; a drive that has not answered in time is taken as not ready, and its
// thread is left to finish when it can: nothing waits for it, not even the
// program's exit. While a drive owes an answer, it is not asked again.
#include <string>

#include "runtime/Result.h"

namespace rt {

// How long a drive is given to answer, in milliseconds.
constexpr int kDriveAnswerMs = 2000;

// Runs question(path) on a thread of its own against drive; its answer, or
// NotAnswering(drive) when it has not answered within kDriveAnswerMs (or an
// earlier question to the same drive is still unanswered: no answer at once).
Result<bool> AskDrive(const std::string& drive, bool (*question)(const std::string& path), const std::string& path);

// Why a drive gave no answer: 「ドライブ「/mnt/nas」が応答しません。」
Failure NotAnswering(const std::string& drive);

}  // namespace rt
