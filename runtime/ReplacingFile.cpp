#include "runtime/ReplacingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "runtime/Reasons.h"

namespace rt {
namespace {

// A hidden name beside the target: ".Tessaly.bmp.XXXXXX".
std::string HiddenName(const std::string& name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random{std::random_device{}()};
    std::string hidden = "." + name + ".";
    for (int i = 0; i < 6; ++i) hidden += kLetters[random() % (sizeof kLetters - 1)];
    return hidden;
}

// Tries make(name) with fresh hidden names until one is not taken.
template <class Make>
bool WithHiddenName(const std::string& name, std::string& hidden, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        hidden = HiddenName(name);
        if (make(hidden)) return true;
        if (errno != EEXIST) break;
    }
    hidden.clear();
    return false;
}

Failure Why(int error) { return Failure{ReasonForError(error, FileAccess::Write)}; }

}  // namespace

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlinkat(folder_, temporary_.c_str(), 0);
}

Result<void> ReplacingFile::Create() {
    fd_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) return {};
    const bool made = WithHiddenName(name_, temporary_, [&](const std::string& hidden) {
        fd_ = ::openat(folder_, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return fd_ >= 0;
    });
    if (!made) return Why(errno);
    return {};
}

Result<void> ReplacingFile::Replace(bool targetExists) {
    if (temporary_.empty()) {
        // Give the unnamed file a name: the target's own when there is none yet,
        // else a hidden one to rename from.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        const auto link = [&](const std::string& as) {
            return ::linkat(AT_FDCWD, self.c_str(), folder_, as.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
                   (errno == ENOENT && ::linkat(fd_, "", folder_, as.c_str(), AT_EMPTY_PATH) == 0);
        };
        if (!targetExists) {
            if (link(name_)) return Done();
            if (errno != EEXIST) return Why(errno);
        }
        if (!WithHiddenName(name_, temporary_, link)) return Why(errno);
    }
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) return Why(errno);
    temporary_.clear();
    return Done();
}

Result<void> ReplacingFile::Done() {
    ::fsync(folder_);  // the new name reaches the disk too
    return {};
}

}  // namespace rt
