#pragma once
// The file a save writes, until it has replaced the target or is gone. It is
// made beside the target, in the target's folder, and replaces it by a rename
// once complete, so what was there stays whole until then and a link named
// like the target is never followed. Whatever is left when it goes (a named
// temporary file) is removed.
#include <string>

#include "runtime/Result.h"

namespace rt {

class ReplacingFile {
public:
    // name: the target's, in the folder open as folder (which outlives this).
    ReplacingFile(int folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // A file without a name where the file system allows it (nothing to leave
    // behind even if the program is killed), else a hidden named one.
    Result<void> Create();
    int Fd() const { return fd_; }

    // Puts the complete file in the target's place.
    Result<void> Replace(bool targetExists);

private:
    Result<void> Done();

    const int folder_;
    const std::string name_;
    int fd_ = -1;            // open from Create on
    std::string temporary_;  // its name while it has one that is not the target's
};

}  // namespace rt
