#pragma once
// The volumes mounted now, from the kernel's mount table alone: no mount is
// touched to list them, so a dead network mount cannot hold the caller.
#include <string>
#include <vector>

namespace rt {

// The mount paths of the drives a user would browse, sorted; "/" at least.
std::vector<std::string> ReadMountedVolumes();

}  // namespace rt
