#pragma once
// Which version of a file something was made from. Two stamps are equal only
// when both could be taken and name the same file (device and inode) with the
// same size, modification and change time, so a file rewritten in place
// differs. The modification time can be set back (cp -p, an archive unpacked);
// the change time cannot, and every write or setting of times moves it.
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
    timespec changed{};

    // The stamp of path as it is now; invalid when stat fails.
    static FileStamp Of(const std::string& path);

    bool operator==(const FileStamp& o) const;
};

}  // namespace rt
