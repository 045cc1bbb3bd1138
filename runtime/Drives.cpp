#include "runtime/Drives.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>
#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "runtime/FileNames.h"
#include "runtime/RuntimeError.h"

namespace rt {
namespace {

struct Volume {
    std::string mountPath;
    bool ready;
};

struct DriveState {
    bool started = false;
    std::string current;
    std::map<std::string, std::string> folders;  // drives whose current folder is not their root
};

std::optional<std::vector<TestVolume>>& TestTable() {
    static std::optional<std::vector<TestVolume>> table;
    return table;
}

std::string& TestWorkingDir() {
    static std::string folder;
    return folder;
}

DriveState& State() {
    static DriveState state;
    return state;
}

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Absolute, no "." or "..", no trailing separator except for "/"; bytes as they are.
std::string Clean(const std::string& path) {
    if (path.empty()) return {};
    return CleanPath(path);
}

bool IsUnder(const std::string& path, const std::string& mount) {
    if (mount == "/") return !path.empty() && path.front() == '/';
    return path.size() >= mount.size() && path.compare(0, mount.size(), mount) == 0 &&
           (path.size() == mount.size() || path[mount.size()] == '/');
}

// File systems a user does not browse: kernel interfaces and memory-backed scratch.
bool IsPseudo(const std::string& type, const std::string& mount) {
    static const std::set<std::string> kPseudo = {
        "autofs",   "binfmt_misc", "bpf",        "cgroup",     "cgroup2", "configfs", "debugfs",
        "devpts",   "devtmpfs",    "efivarfs",   "fusectl",    "hugetlbfs", "mqueue", "nsfs",
        "proc",     "pstore",      "ramfs",      "rpc_pipefs", "securityfs", "selinuxfs", "sysfs",
        "tmpfs",    "tracefs",     "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
    };
    if (kPseudo.count(type)) return true;
    // Snap packages are read-only images mounted one per package.
    return type == "squashfs" && IsUnder(mount, "/snap");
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

std::vector<Volume> Volumes() {
    std::vector<Volume> volumes;
    if (TestTable()) {
        for (const TestVolume& v : *TestTable()) volumes.push_back({Clean(v.mountPath), v.ready});
    } else {
        std::ifstream file("/proc/self/mounts");
        std::stringstream text;
        text << file.rdbuf();
        for (const std::string& mount : MountPathsFromTable(text.str()))
            // Single files bound into containers (/etc/hosts) are no drives.
            if (QFileInfo(FromUtf8(mount)).isDir()) volumes.push_back({mount, true});
        if (volumes.empty()) volumes.push_back({"/", true});
    }
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.mountPath < b.mountPath; });
    return volumes;
}

std::string DriveOf(const std::string& path, const std::vector<Volume>& volumes) {
    std::string best;
    for (const Volume& v : volumes)
        if (IsUnder(path, v.mountPath) && (best.empty() || v.mountPath.size() > best.size())) best = v.mountPath;
    return best;
}

bool RootReadable(const Volume& volume) {
    const QFileInfo root(FromUtf8(volume.mountPath));
    return volume.ready && root.isDir() && root.isReadable() && root.isExecutable();
}

const Volume* Find(const std::vector<Volume>& volumes, const std::string& mount) {
    for (const Volume& v : volumes)
        if (v.mountPath == mount) return &v;
    return nullptr;
}

DriveState& StartedState() {
    DriveState& state = State();
    if (state.started) return state;
    state.started = true;
    const std::vector<Volume> volumes = Volumes();
    const std::string working = Clean(TestTable() ? TestWorkingDir() : WorkingFolder());
    state.current = DriveOf(working, volumes);
    if (state.current.empty()) {
        state.current = volumes.empty() ? std::string("/") : volumes.front().mountPath;
    } else if (working != state.current) {
        state.folders[state.current] = working;
    }
    return state;
}

void Restart() { State() = DriveState(); }

}  // namespace

std::vector<std::string> Drives() {
    std::vector<std::string> names;
    for (const Volume& v : Volumes()) names.push_back(v.mountPath);
    return names;
}

std::string DriveOfPath(const std::string& path) {
    if (path.empty()) return {};
    return DriveOf(Clean(path), Volumes());
}

std::string CurrentDrive() { return StartedState().current; }

std::string rtcDir(const std::string& path, int attributes) {
    const std::string clean = Clean(path);
    if (clean.empty()) return {};
    const std::vector<Volume> volumes = Volumes();
    const Volume* drive = Find(volumes, DriveOf(clean, volumes));
    if (!drive || !RootReadable(*drive)) return {};
    struct stat st {};
    if (StatPath(clean, &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) {
        if (!(attributes & vbDirectory)) return {};
    } else if (!S_ISREG(st.st_mode)) {
        return {};
    }
    return clean == "/" ? clean : BaseName(clean);
}

void rtcChangeDrive(const std::string& drive) {
    DriveState& state = StartedState();
    const std::vector<Volume> volumes = Volumes();
    const Volume* volume = Find(volumes, Clean(drive));
    if (!volume) throw RuntimeError("ドライブ「" + drive + "」はありません。");
    if (!RootReadable(*volume)) throw RuntimeError("ドライブ「" + drive + "」の準備ができていません。");
    state.current = volume->mountPath;
}

std::string rtcCurrentDir() {
    DriveState& state = StartedState();
    const auto it = state.folders.find(state.current);
    std::string folder = it != state.folders.end() ? it->second : state.current;
    while (folder != state.current && folder != "/" && !IsFolder(folder)) folder = ParentPath(folder);
    return folder;
}

std::vector<std::string> MountPathsFromTable(const std::string& table) {
    std::set<std::string> mounts;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mount, type;
        if (!(fields >> device >> mount >> type)) continue;
        mount = Unescape(mount);
        if (mount.empty() || mount.front() != '/') continue;
        // The root is always a drive, whatever the container mounts there.
        if (mount != "/" && IsPseudo(type, mount)) continue;
        mounts.insert(QDir::cleanPath(FromUtf8(mount)).toStdString());
    }
    return {mounts.begin(), mounts.end()};
}

void SetVolumesForTests(const std::vector<TestVolume>& volumes, const std::string& workingDir) {
    TestTable() = volumes;
    TestWorkingDir() = workingDir;
    Restart();
}

void UseRealVolumesForTests() {
    TestTable().reset();
    TestWorkingDir().clear();
    Restart();
}

}  // namespace rt
