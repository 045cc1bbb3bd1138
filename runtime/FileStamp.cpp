/*
 * Takes a file's identity, size and times from a single stat and compares two such stamps field by
 * field.
 */
#include "runtime/FileStamp.h"

#include <sys/stat.h>

namespace rt {
namespace {
bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

FileStamp FileStamp::Of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

bool FileStamp::operator==(const FileStamp& o) const {
    // Two failed stamps are unequal even though their other fields match, so a missing file never
    // passes for an unchanged one.
    return valid && o.valid && device == o.device && inode == o.inode && size == o.size &&
           SameTime(modified, o.modified) && SameTime(changed, o.changed);
}

}  // namespace rt
