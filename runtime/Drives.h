#pragma once
// Drives on Linux: every mounted volume a user would browse (the root file
// system and each real mounted file system), named by its mount path ("/",
// "/media/alice/USB"), as bytes. The drive of a path is the volume whose mount
// path is its longest prefix. Each drive has a current folder for the run: its
// root, except the drive of the working directory, which starts there.
//
// The list of drives comes from the mount table alone: no mount is touched to
// make it, so a dead network mount anywhere cannot hold the program. A drive's
// folders are touched only by the calls below that ask about them, each on a
// thread of its own with a deadline of about two seconds; a drive that has not
// answered by then is not ready (the thread is left to finish when it can, and
// nothing waits for it, not even the program's exit).
#include <string>
#include <vector>

#include "runtime/Result.h"

namespace rt {

// rtcDir attribute: folders count as entries too.
constexpr int vbDirectory = 16;

// Reads the mount table anew (once per opening of the dialog: the drive list
// does it); the other calls use the table last read. A current drive that is
// gone or does not answer gives way to the root (or the first drive that answers).
void RefreshDrives();

// The drives, sorted by mount path.
std::vector<std::string> Drives();

// The drive of an absolute path; empty when no drive holds it. Touches nothing.
std::string DriveOfPath(const std::string& path);

// The current drive.
std::string CurrentDrive();

// The name of the entry that path names (the path itself for a drive root), or
// empty when nothing is there or its drive cannot be read or does not answer.
// Without vbDirectory in attributes only files count. The path names one entry:
// no wildcards.
std::string rtcDir(const std::string& path, int attributes = 0);

// Makes the drive named by its mount path current. Fails, changing nothing,
// when no such drive is mounted or its root cannot be listed within the deadline.
Result<void> rtcChangeDrive(const std::string& drive);

// The current folder of the current drive; when that folder has gone since, the
// nearest folder above it that still exists. When the drive does not answer,
// its root.
std::string rtcCurrentDir();

}  // namespace rt
