/*
 * Works on one folder handle at a time, naming each child relative to it, so the full path is
 * never handed to the system in MakeFolders or during the recursive removal. MakeFolders walks
 * down from the root and gives back a handle that WriteAt can create files in. EmptyFolder opens
 * its folder by path and leaves the descent to EmptyAt.
 */
#include "support/ByteNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace testfiles {
namespace {

void EmptyAt(int folder) {
    // closedir closes the descriptor it was given, so the stream gets a duplicate and the caller's
    // handle stays usable for the calls below.
    DIR* dir = ::fdopendir(::dup(folder));
    if (!dir) return;
    // Names are gathered before anything is removed, so the listing is not changed while it is
    // being read.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        struct stat st {};
        // A link is judged as itself and unlinked; its target is never entered.
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            ::fchmodat(folder, name.c_str(), 0700, 0);
            const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub >= 0) {
                EmptyAt(sub);
                ::close(sub);
            }
            ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
}

}  // namespace

int MakeFolders(const std::string& path) {
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t from = 1;
    while (fd >= 0 && from < path.size()) {
        // For "/a//b" the parts are "a", an empty one that is skipped, and "b".
        size_t end = path.find('/', from);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(from, end - from);
        if (!part.empty()) {
            ::mkdirat(fd, part.c_str(), 0755);
            // mkdirat also fails when the folder already exists, so this open decides whether the
            // walk goes on; -1 ends the loop.
            const int sub = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = sub;
        }
        from = end + 1;
    }
    return fd;
}

bool WriteAt(int folder, const std::string& name, const std::string& bytes) {
    const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close comes first so that it runs even after a short write.
    return ::close(fd) == 0 && written;
}

void EmptyFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    EmptyAt(fd);
    ::close(fd);
}

}  // namespace testfiles
