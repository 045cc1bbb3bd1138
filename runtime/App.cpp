#include "runtime/App.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "runtime/ExecutablePath.h"
#include "runtime/FileNames.h"
#include "runtime/PictureLoader.h"

namespace rt::App {
namespace {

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
    if (const Result<std::string> exe = ExecutablePath()) {
        const std::string folder = ParentPath(CleanPath(exe.Value()));
        return ClosedToUser(folder) ? FolderStandingIn() : folder;
    }
    return WorkingFolder();
}

bool PathFound() { return ExecutablePath().Ok(); }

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
