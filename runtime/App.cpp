#include "runtime/App.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace rt::App {
namespace {
std::string& PathOverride() {
    static std::string path;
    return path;
}
}  // namespace

std::string Path() {
    if (!PathOverride().empty()) return PathOverride();
    std::string path = QCoreApplication::applicationDirPath().toStdString();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string Title() { return "Tessaly Dudez"; }

void SetPathForTests(const std::string& path) { PathOverride() = path; }

}  // namespace rt::App

namespace rt {

void EndProgram() {
    std::fflush(nullptr);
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
