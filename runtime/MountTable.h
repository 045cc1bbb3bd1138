#pragma once
// Reading the kernel's mount table: which mounts are drives a user would browse.
// Touches nothing but the text it is given.
#include <string>
#include <vector>

namespace rt {

// The mount paths of the real file systems in a mount table (the text of
// /proc/self/mounts), sorted, each once; pseudo file systems and container
// overlays other than the root are left out. Escapes (\040) become bytes.
std::vector<std::string> MountPathsFromTable(const std::string& table);
// The same from /proc/self/mountinfo, which also tells bind mounts: those bound
// into system folders (/etc/hosts, /run/secrets: single files, mostly) are
// left out too.
std::vector<std::string> MountPathsFromMountInfo(const std::string& table);

// path lies on the mount at mount: it is the mount path or below it.
bool IsUnderMount(const std::string& path, const std::string& mount);

}  // namespace rt
