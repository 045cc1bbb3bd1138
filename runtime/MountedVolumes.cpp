/*
 * Reads the mount table as text and has it parsed, preferring mountinfo and falling back to
 * mounts.
 */
#include "runtime/MountedVolumes.h"

#include <fstream>
#include <sstream>

#include "runtime/MountTable.h"

namespace rt {
namespace {

std::string ReadText(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    // A file that cannot be opened gives an empty string, which selects the fallback.
    text << file.rdbuf();
    return text.str();
}

}  // namespace

std::vector<std::string> ReadMountedVolumes() {
    const std::string info = ReadText("/proc/self/mountinfo");
    std::vector<std::string> mounts =
        info.empty() ? MountPathsFromTable(ReadText("/proc/self/mounts")) : MountPathsFromMountInfo(info);
    if (mounts.empty()) mounts.push_back("/");
    return mounts;
}

}  // namespace rt
