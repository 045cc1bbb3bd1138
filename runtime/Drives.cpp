/*
 * Derives the drives from the mount table and keeps the table, the current drive and the
 * remembered folders in one shared state. Volumes reads the table and StartedState picks the
 * current drive, both on first need. Questions about what is on a drive go through AskDrive, so a
 * silent drive costs a bounded wait and then counts as not ready.
 */
#include "runtime/Drives.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/DriveQuestions.h"
#include "runtime/DriveState.h"
#include "runtime/FileNames.h"
#include "runtime/MountTable.h"
#include "runtime/MountedVolumes.h"

namespace rt {
namespace {

DriveState& State() { return DriveStateOfTheRun(); }

// Absolute, no "." or "..", no trailing separator except for "/"; bytes as they are.
std::string Clean(const std::string& path) {
    if (path.empty()) return {};
    return CleanPath(path);
}

// Replaces the table alone; the current drive and the remembered folders stay as they were.
void ReadTable() {
    DriveState& state = State();
    state.table.clear();
    for (const std::string& mount : ReadMountedVolumes()) state.table.push_back({mount});
    state.read = true;
}

// Returns a sorted copy, so pointers into it outlast a new reading of the table.
std::vector<Volume> Volumes() {
    DriveState& state = State();
    if (!state.read) ReadTable();
    std::vector<Volume> volumes = state.table;
    std::sort(volumes.begin(), volumes.end(), [](const Volume& a, const Volume& b) { return a.mountPath < b.mountPath; });
    return volumes;
}

// With "/" and "/mnt/nas" both mounted, "/mnt/nas/x" belongs to "/mnt/nas", the longer of the two.
std::string DriveOf(const std::string& path, const std::vector<Volume>& volumes) {
    std::string best;
    for (const Volume& v : volumes)
        if (IsUnderMount(path, v.mountPath) && (best.empty() || v.mountPath.size() > best.size())) best = v.mountPath;
    return best;
}

// The pointer leads into the caller's vector and is good only while that vector lives; null when
// the mount is not in it.
const Volume* Find(const std::vector<Volume>& volumes, const std::string& mount) {
    for (const Volume& v : volumes)
        if (v.mountPath == mount) return &v;
    return nullptr;
}

// ---- What the drives are asked, each on a thread with a deadline

// The root can be listed: stat alone answers from a cache on some network file
// systems while listing hangs.
bool CanList(const std::string& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (access(folder.c_str(), R_OK | X_OK) != 0) return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared first. A null with errno still 0 counts as readable.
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
    return AskDrive(volume.mountPath, CanList, volume.mountPath).ValueOr(false);
}

// Runs its body once per run. Started in "/mnt/nas/docs" on drive "/mnt/nas", it makes that drive
// current and remembers the folder; started in the drive's root it stores nothing, since a missing
// entry means the root.
DriveState& StartedState() {
    DriveState& state = State();
    if (state.started) return state;
    state.started = true;
    const std::vector<Volume> volumes = Volumes();
    const std::string working = Clean(WorkingFolder());
    state.current = DriveOf(working, volumes);
    if (state.current.empty()) {
        // No drive holds the working folder: the first by mount path is taken, or "/" when the
        // table is empty.
        state.current = volumes.empty() ? std::string("/") : volumes.front().mountPath;
    } else if (working != state.current) {
        state.folders[state.current] = working;
    }
    return state;
}

}  // namespace

void RefreshDrives() {
    ReadTable();
    // A current drive that has died or gone since it was chosen would freeze or
    // empty the lists that open on it: the root, or the first drive that answers, takes over.
    DriveState& state = StartedState();
    const std::vector<Volume> volumes = Volumes();
    const Volume* current = Find(volumes, state.current);
    if (current && RootReady(*current)) return;
    std::vector<const Volume*> others;
    // Compares addresses within the one vector; when current is null, every volume is a candidate.
    for (const Volume& v : volumes)
        if (&v != current) others.push_back(&v);
    std::stable_partition(others.begin(), others.end(), [](const Volume* v) { return v->mountPath == "/"; });
    // Each silent drive can use up a full deadline, so the search stops at the first that answers.
    // If none does, the current drive stays.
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
    const bool folder = AskDrive(drive->mountPath, FolderThere, clean).ValueOr(false);
    // A folder question that got no answer reads as "not a folder"; the file question then fails
    // at once while the drive still owes that answer.
    if (folder) {
        if (!(attributes & vbDirectory)) return {};
    } else if (!AskDrive(drive->mountPath, FileThere, clean).ValueOr(false)) {
        return {};
    }
    return clean == "/" ? clean : BaseName(clean);
}

// The name must be a mount path itself, not a folder inside one. The remembered folders are left
// alone, so a drive made current again still has its own.
Result<void> rtcChangeDrive(const std::string& drive) {
    DriveState& state = StartedState();
    const std::vector<Volume> volumes = Volumes();
    const Volume* volume = Find(volumes, Clean(drive));
    if (!volume) return Failure{"ドライブ「" + drive + "」はありません。"};
    if (!RootReady(*volume)) return Failure{"ドライブ「" + drive + "」の準備ができていません。"};
    state.current = volume->mountPath;
    return {};
}

// Climbs from the remembered folder until one exists: "/mnt/nas/a/b", then "/mnt/nas/a", then the
// drive's root, which is returned without asking. The remembered folder is not rewritten, so it is
// used again if it comes back.
std::string rtcCurrentDir() {
    DriveState& state = StartedState();
    const auto it = state.folders.find(state.current);
    std::string folder = it != state.folders.end() ? it->second : state.current;
    while (folder != state.current && folder != "/") {
        const Result<bool> there = AskDrive(state.current, FolderThere, folder);
        if (!there) return state.current;
        if (there.Value()) break;
        folder = ParentPath(folder);
    }
    return folder;
}

}  // namespace rt
