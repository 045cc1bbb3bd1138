#include "runtime/ExecutablePath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

namespace rt {
namespace {

// The kernel writes a newline in a name in the memory map as "\012".
std::string UnescapeMapName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 4, "\\012") == 0) {
            out += '\n';
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// A program replaced while it runs is named "… (deleted)"; its folder is still the same.
std::string WithoutDeleted(std::string path, const struct stat& exe) {
    static const std::string kDeleted = " (deleted)";
    if (exe.st_nlink == 0 && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

// The kernel will not read out a link longer than PATH_MAX, but the memory map
// names the executable whatever its length: the mapping of the same file, or,
// where a layered file system shows another device there, of the same inode.
std::optional<std::string> ExecutableFromMap(const std::string& maps, const struct stat& exe) {
    std::ifstream file(maps, std::ios::binary);
    std::string line;
    std::optional<std::string> sameInode;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string range, perms, offset, device;
        unsigned long long inode = 0;
        if (!(fields >> range >> perms >> offset >> device >> inode) || inode != exe.st_ino) continue;
        const size_t name = line.find('/', static_cast<size_t>(fields.tellg()));
        if (name == std::string::npos) continue;
        const std::string path = WithoutDeleted(UnescapeMapName(line.substr(name)), exe);
        unsigned major = 0, minor = 0;
        if (std::sscanf(device.c_str(), "%x:%x", &major, &minor) == 2 && makedev(major, minor) == exe.st_dev)
            return path;
        if (!sameInode) sameInode = path;
    }
    return sameInode;
}

}  // namespace

Result<std::string> ExecutablePath(const std::string& link, const std::string& maps) {
    struct stat exe {};
    const int fd = ::open(link.c_str(), O_PATH | O_CLOEXEC);
    const bool opened = fd >= 0 && ::fstat(fd, &exe) == 0;
    if (fd >= 0) ::close(fd);

    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
        if (n < 0) break;
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            if (opened) path = WithoutDeleted(path, exe);
            if (!path.empty() && path[0] == '/') return path;
            break;
        }
        path.resize(path.size() * 2);
    }
    if (opened)
        if (std::optional<std::string> mapped = ExecutableFromMap(maps, exe)) return *std::move(mapped);
    return Failure{"プログラムのファイルの場所がわかりません。"};
}

}  // namespace rt
