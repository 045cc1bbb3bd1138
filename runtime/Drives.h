#pragma once
// Drives on Linux: every mounted volume a user would browse (the root file
// system and each real mounted file system), named by its mount path ("/",
// "/media/alice/USB"). The drive of a path is the volume whose mount path is its
// longest prefix. Each drive has a current folder for the run: its root, except
// the drive of the working directory, which starts there.
#include <string>
#include <vector>

namespace rt {

// rtcDir attribute: folders count as entries too.
constexpr int vbDirectory = 16;

// The drives, sorted by mount path.
std::vector<std::string> Drives();

// The drive of an absolute path; empty when no drive holds it.
std::string DriveOfPath(const std::string& path);

// The current drive.
std::string CurrentDrive();

// The name of the entry that path names (the path itself for a drive root), or
// empty when nothing is there or its drive cannot be read. Without vbDirectory
// in attributes only files count. The path names one entry: no wildcards.
std::string rtcDir(const std::string& path, int attributes = 0);

// Makes the drive named by its mount path current. Throws RuntimeError when no
// such drive is mounted or its root cannot be read.
void rtcChangeDrive(const std::string& drive);

// The current folder of the current drive; when that folder has gone since, the
// nearest folder above it that still exists.
std::string rtcCurrentDir();

// The mount paths of the real file systems in a mount table (the text of
// /proc/self/mounts), sorted, each once; pseudo file systems are left out.
std::vector<std::string> MountPathsFromTable(const std::string& table);

// Tests replace the mounted volumes with a table of their own; a volume that is
// not ready is listed but cannot be made current. workingDir is the folder the
// run started in. Either call starts the drives' state afresh.
struct TestVolume {
    std::string mountPath;
    bool ready = true;
};
void SetVolumesForTests(const std::vector<TestVolume>& volumes, const std::string& workingDir);
void UseRealVolumesForTests();

}  // namespace rt
