#include "runtime/FolderHandle.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/FileNames.h"

namespace rt {

FolderHandle::FolderHandle(const std::string& path)
    : fd_(Open(path, O_RDONLY) >= 0 || errno != EACCES ? last_ : Open(path, O_PATH)) {}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// The path's bytes as they are, past PATH_MAX too.
int FolderHandle::Open(const std::string& path, int mode) { return last_ = OpenPath(path, mode | O_DIRECTORY | O_CLOEXEC); }

}  // namespace rt
