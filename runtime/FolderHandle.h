#pragma once
// A save's target folder, open as a handle that everything after goes relative
// to. A folder we may write in but not list is still ours to save into: it is
// then opened as a path only.
#include <string>

namespace rt {

class FolderHandle {
public:
    // Fd is negative with errno set when the folder cannot be opened.
    explicit FolderHandle(const std::string& path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int Fd() const { return fd_; }

private:
    int Open(const std::string& path, int mode);
    int last_ = -1;  // what the last Open gave
    const int fd_;
};

}  // namespace rt
