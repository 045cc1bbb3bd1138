#pragma once
// Which version of a file something was made from. Two stamps are equal only
// when both could be taken and name the same file (device and inode) with the
// same size and modification time, so a file rewritten in place differs.
#include <sys/types.h>

#include <ctime>
#include <string>

namespace rt {

struct FileStamp {
    bool valid = false;  // false when the file could not be looked at
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    // The stamp of path as it is now; invalid when stat fails.
    static FileStamp Of(const std::string& path);

    bool operator==(const FileStamp& o) const;
};

}  // namespace rt
