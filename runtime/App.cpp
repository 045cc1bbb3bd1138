#include "runtime/App.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "runtime/FileNames.h"
#include "runtime/PictureLoader.h"
#include "runtime/TestSeams.h"

namespace rt::App {
namespace {

std::string& PathOverride() {
    static std::string path;
    return path;
}

struct ProgramFiles {
    std::string exeLink = "/proc/self/exe";
    std::string maps = "/proc/self/maps";
};

ProgramFiles& Sources() {
    static ProgramFiles files;
    return files;
}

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
std::optional<std::string> ExecutableFromMap(const struct stat& exe) {
    std::ifstream file(Sources().maps, std::ios::binary);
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

std::optional<std::string> ExecutablePath() {
    const std::string& link = Sources().exeLink;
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
    if (opened) return ExecutableFromMap(exe);
    return std::nullopt;
}

bool WritableFolder(const std::string& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// A folder that is there but refuses this user's writing; a folder that has
// gone is no reason to save elsewhere, the save will say what happened.
bool ClosedToUser(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
    return errno == EACCES || errno == EPERM || errno == EROFS;
}

// The home folder as the bytes of $HOME, which Qt's text form would lose when
// they are not UTF-8.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return CleanPath(home);
    return QFile::encodeName(QDir::homePath()).toStdString();
}

// Where an installed program keeps its file: the user's Pictures folder, made
// if missing; the home folder where there is none or it cannot be made.
std::string FolderStandingIn() {
    const std::string home = HomeFolder();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) return home;
    std::string folder = QFile::encodeName(QDir::cleanPath(pictures)).toStdString();
    const std::string qtHome = QFile::encodeName(QDir::cleanPath(QDir::homePath())).toStdString();
    if (folder == qtHome) return home;
    if (folder.starts_with(qtHome + "/")) folder = home + folder.substr(qtHome.size());
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return WritableFolder(folder) ? folder : home;
}

}  // namespace

std::string Path() {
    if (!PathOverride().empty()) return PathOverride();
    if (const std::optional<std::string> exe = ExecutablePath()) {
        const std::string folder = ParentPath(CleanPath(*exe));
        return ClosedToUser(folder) ? FolderStandingIn() : folder;
    }
    return WorkingFolder();
}

bool PathFound() { return !PathOverride().empty() || ExecutablePath().has_value(); }

namespace {

Program& Introduced() {
    static Program program;
    return program;
}

}  // namespace

void Introduce(const Program& program) {
    Program& introduced = Introduced();
    const bool registered = static_cast<bool>(introduced.registerResources);
    introduced = program;
    // Registering a static library's resources twice is harmless, yet once is enough.
    if (!registered && program.registerResources) program.registerResources();
}

std::string Title() { return Introduced().title; }
std::string Id() { return Introduced().id; }
std::string Version() { return Introduced().version; }
std::string ExeName() { return Introduced().exeName; }
const std::vector<std::string>& IconFiles() { return Introduced().iconFiles; }

void SetPathForTests(const std::string& path) { PathOverride() = path; }

void SetProgramFilesForTests(const std::string& exeLink, const std::string& maps) {
    Sources() = ProgramFiles();
    if (!exeLink.empty()) Sources().exeLink = exeLink;
    if (!maps.empty()) Sources().maps = maps;
}

}  // namespace rt::App

namespace rt {

void EndProgram() {
    std::fflush(nullptr);
    // A decode still running on another thread would meet the program's statics
    // being destroyed; nothing is left to write, so end without destroying them.
    if (PictureLoader::DecodesRunning() > 0) std::_Exit(0);
    // Returning through the nested loops would run more handlers; exit does not.
    std::exit(0);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string joined = folder;
    while (!joined.empty() && joined.back() == kPathSeparator) joined.pop_back();
    size_t start = 0;
    while (start < name.size() && name[start] == kPathSeparator) ++start;
    joined += kPathSeparator;
    joined.append(name, start, std::string::npos);
    return joined;
}

}  // namespace rt
