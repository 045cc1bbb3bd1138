#pragma once
// Asking a drive something with a deadline. Each question runs on a thread of
// its own; a drive that has not answered in time is taken as not ready, and its
// thread is left to finish when it can: nothing waits for it, not even the
// program's exit. While a drive owes an answer, it is not asked again.
#include <optional>
#include <string>

namespace rt {

// How long a drive is given to answer, in milliseconds.
constexpr int kDriveAnswerMs = 2000;

// Runs question(path) on a thread of its own against drive; its answer, or
// nothing when it has not answered within kDriveAnswerMs (or an earlier
// question to the same drive is still unanswered, which counts as no answer at once).
std::optional<bool> AskDrive(const std::string& drive, bool (*question)(const std::string& path),
                             const std::string& path);

}  // namespace rt
