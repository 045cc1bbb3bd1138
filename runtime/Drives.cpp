#include "runtime/Drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "runtime/FileNames.h"
#include "runtime/RuntimeError.h"
#include "runtime/TestSeams.h"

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
    // Containers' root file systems, seen from the machine that runs them.
    static const std::set<std::string> kOverlays = {"overlay", "fuse-overlayfs", "fuse.fuse-overlayfs", "aufs"};
    if (kOverlays.count(type)) return true;
    // Snap packages are read-only images mounted one per package.
    return type == "squashfs" && IsUnder(mount, "/snap");
}

// Bind mounts into the system's own folders are the files a container is
// given (/etc/hosts, /etc/resolv.conf, /run/.containerenv, /dev/console).
bool IsSystemBind(const std::string& root, const std::string& mount) {
    if (root == "/") return false;
    static const char* const kSystem[] = {"/etc", "/dev", "/proc", "/sys", "/run", "/usr", "/var", "/lib", "/lib64", "/bin", "/sbin"};
    if (IsUnder(mount, "/run/media")) return false;
    for (const char* folder : kSystem)
        if (IsUnder(mount, folder)) return true;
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

// One mount of a table: later mounts on the same path hide earlier ones.
void Add(std::map<std::string, bool>& mounts, const std::string& mountField, const std::string& type,
         const std::string& root) {
    const std::string mount = Unescape(mountField);
    if (mount.empty() || mount.front() != '/') return;
    const std::string clean = Clean(mount);
    // The root is always a drive, whatever the container mounts there.
    mounts[clean] = clean == "/" || (!IsPseudo(type, clean) && !IsSystemBind(Unescape(root), clean));
}

std::vector<std::string> Kept(const std::map<std::string, bool>& mounts) {
    std::vector<std::string> kept;
    for (const auto& [mount, keep] : mounts)
        if (keep) kept.push_back(mount);
    return kept;
}

std::string ReadText(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<Volume>& RealTable() {
    static std::vector<Volume> table;
    return table;
}
bool& RealTableRead() {
    static bool read = false;
    return read;
}

void ReadRealTable() {
    std::vector<std::string> mounts;
    const std::string info = ReadText("/proc/self/mountinfo");
    mounts = info.empty() ? MountPathsFromTable(ReadText("/proc/self/mounts")) : MountPathsFromMountInfo(info);
    std::vector<Volume>& table = RealTable();
    table.clear();
    for (const std::string& mount : mounts) table.push_back({mount, true});
    if (table.empty()) table.push_back({"/", true});
    RealTableRead() = true;
}

std::vector<Volume> Volumes() {
    std::vector<Volume> volumes;
    if (TestTable()) {
        for (const TestVolume& v : *TestTable()) volumes.push_back({Clean(v.mountPath), v.ready});
    } else {
        if (!RealTableRead()) ReadRealTable();
        volumes = RealTable();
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

const Volume* Find(const std::vector<Volume>& volumes, const std::string& mount) {
    for (const Volume& v : volumes)
        if (v.mountPath == mount) return &v;
    return nullptr;
}

// ---- Asking a drive, with a deadline ----

struct Question {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    bool answer = false;
};

struct Questions {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Question>> unanswered;  // by drive
};

// Never destroyed: a thread stuck in a dead mount may outlive main().
Questions& Pending() {
    static Questions* questions = new Questions;
    return *questions;
}

// The root can be listed: stat alone answers from a cache on some network file
// systems while listing hangs.
bool CanList(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (access(folder.c_str(), R_OK | X_OK) != 0) return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    errno = 0;
    const bool read = readdir(dir) != nullptr || errno == 0;
    closedir(dir);
    return read;
}

bool FolderThere(const std::string& path) { return IsFolder(path); }

bool FileThere(const std::string& path) {
    struct stat st {};
    return StatPath(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool RootReady(const Volume& volume) {
    return volume.ready && AskDrive(volume.mountPath, CanList, volume.mountPath).value_or(false);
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

void Restart() {
    State() = DriveState();
    RealTableRead() = false;
}

}  // namespace

std::optional<bool> AskDrive(const std::string& drive, bool (*question)(const std::string&), const std::string& path) {
    Questions& pending = Pending();
    {
        const std::lock_guard lock(pending.mutex);
        const auto it = pending.unanswered.find(drive);
        if (it != pending.unanswered.end()) {
            const std::lock_guard answerLock(it->second->mutex);
            if (!it->second->done) return std::nullopt;
            pending.unanswered.erase(it);
        }
    }
    auto asked = std::make_shared<Question>();
    try {
        // The thread holds only what it shares with us, so it may finish after anything else has gone.
        std::thread([asked, question, path] {
            const bool answer = question(path);
            {
                const std::lock_guard lock(asked->mutex);
                asked->answer = answer;
                asked->done = true;
            }
            asked->answered.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    std::unique_lock lock(asked->mutex);
    if (asked->answered.wait_for(lock, std::chrono::milliseconds(kDriveAnswerMs), [&] { return asked->done; }))
        return asked->answer;
    lock.unlock();
    const std::lock_guard pendingLock(pending.mutex);
    pending.unanswered[drive] = asked;
    return std::nullopt;
}

void RefreshDrives() {
    if (!TestTable()) ReadRealTable();
    // A current drive that has died or gone since it was chosen would freeze or
    // empty the lists that open on it: the root, or the first drive that answers, takes over.
    DriveState& state = StartedState();
    const std::vector<Volume> volumes = Volumes();
    const Volume* current = Find(volumes, state.current);
    if (current && RootReady(*current)) return;
    std::vector<const Volume*> others;
    for (const Volume& v : volumes)
        if (&v != current) others.push_back(&v);
    std::stable_partition(others.begin(), others.end(), [](const Volume* v) { return v->mountPath == "/"; });
    for (const Volume* v : others) {
        if (RootReady(*v)) {
            state.current = v->mountPath;
            return;
        }
    }
}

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
    if (!drive || !RootReady(*drive)) return {};
    const bool folder = AskDrive(drive->mountPath, FolderThere, clean).value_or(false);
    if (folder) {
        if (!(attributes & vbDirectory)) return {};
    } else if (!AskDrive(drive->mountPath, FileThere, clean).value_or(false)) {
        return {};
    }
    return clean == "/" ? clean : BaseName(clean);
}

void rtcChangeDrive(const std::string& drive) {
    DriveState& state = StartedState();
    const std::vector<Volume> volumes = Volumes();
    const Volume* volume = Find(volumes, Clean(drive));
    if (!volume) throw RuntimeError("ドライブ「" + drive + "」はありません。");
    if (!RootReady(*volume)) throw RuntimeError("ドライブ「" + drive + "」の準備ができていません。");
    state.current = volume->mountPath;
}

std::string rtcCurrentDir() {
    DriveState& state = StartedState();
    const auto it = state.folders.find(state.current);
    std::string folder = it != state.folders.end() ? it->second : state.current;
    while (folder != state.current && folder != "/") {
        const std::optional<bool> there = AskDrive(state.current, FolderThere, folder);
        if (!there) return state.current;
        if (*there) break;
        folder = ParentPath(folder);
    }
    return folder;
}

std::vector<std::string> MountPathsFromTable(const std::string& table) {
    std::map<std::string, bool> mounts;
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
    std::map<std::string, bool> mounts;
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
