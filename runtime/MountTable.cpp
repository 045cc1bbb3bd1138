#include "runtime/MountTable.h"

#include <map>
#include <set>
#include <sstream>

#include "runtime/FileNames.h"

namespace rt {
namespace {

// File systems a user does not browse: kernel interfaces and memory-backed scratch.
bool IsPseudo(const std::string& type, const std::string& mount) {
    static const std::set<std::string> kPseudo = {
        "autofs",   "binfmt_misc", "bpf",        "cgroup",     "cgroup2", "configfs", "debugfs",
        "devpts",   "devtmpfs",    "efivarfs",   "fusectl",    "hugetlbfs", "mqueue", "nsfs",
        "proc",     "pstore",      "ramfs",      "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",
        "tmpfs",    "tracefs",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
    };
    if (kPseudo.count(type)) return true;
    // Containers' root file systems, seen from the machine that runs them.
    static const std::set<std::string> kOverlays = {"overlay", "fuse-overlayfs", "fuse.fuse-overlayfs", "aufs"};
    if (kOverlays.count(type)) return true;
    // Snap packages are read-only images mounted one per package.
    return type == "squashfs" && IsUnderMount(mount, "/snap");
}

// Bind mounts into the system's own folders are the files a container is
// given (/etc/hosts, /etc/resolv.conf, /run/.containerenv, /dev/console).
bool IsSystemBind(const std::string& root, const std::string& mount) {
    if (root == "/") return false;
    static const char* const kSystem[] = {"/etc", "/dev", "/proc", "/sys", "/run", "/usr", "/var", "/lib", "/lib64", "/bin", "/sbin"};
    if (IsUnderMount(mount, "/run/media")) return false;
    for (const char* folder : kSystem)
        if (IsUnderMount(mount, folder)) return true;
    return false;
}

// The mount table writes space, tab, newline and backslash as octal escapes.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto octal = [&](size_t k) { return k < field.size() && field[k] >= '0' && field[k] <= '7'; };
        if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
            out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// Mount paths, each with whether it is a drive; later mounts on the same path
// hide earlier ones.
using Mounts = std::map<std::string, bool>;

void Add(Mounts& mounts, const std::string& mountField, const std::string& type, const std::string& root) {
    const std::string mount = Unescape(mountField);
    if (mount.empty() || mount.front() != '/') return;
    const std::string clean = CleanPath(mount);
    // The root is always a drive, whatever the container mounts there.
    mounts[clean] = clean == "/" || (!IsPseudo(type, clean) && !IsSystemBind(Unescape(root), clean));
}

std::vector<std::string> Kept(const Mounts& mounts) {
    std::vector<std::string> kept;
    for (const auto& [mount, keep] : mounts)
        if (keep) kept.push_back(mount);
    return kept;
}

}  // namespace

bool IsUnderMount(const std::string& path, const std::string& mount) {
    if (mount == "/") return !path.empty() && path.front() == '/';
    return path.size() >= mount.size() && path.compare(0, mount.size(), mount) == 0 &&
           (path.size() == mount.size() || path[mount.size()] == '/');
}

std::vector<std::string> MountPathsFromTable(const std::string& table) {
    Mounts mounts;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mount, type;
        if (!(fields >> device >> mount >> type)) continue;
        Add(mounts, mount, type, "/");
    }
    return Kept(mounts);
}

std::vector<std::string> MountPathsFromMountInfo(const std::string& table) {
    Mounts mounts;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount options [optional fields...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, device, root, mount, options, field, type;
        if (!(fields >> id >> parent >> device >> root >> mount >> options)) continue;
        while (fields >> field && field != "-") {}
        if (field != "-" || !(fields >> type)) continue;
        Add(mounts, mount, type, root);
    }
    return Kept(mounts);
}

}  // namespace rt
