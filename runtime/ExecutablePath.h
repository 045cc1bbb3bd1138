#pragma once
// Where the running executable lies.
#include <string>

#include "runtime/Result.h"

namespace rt {

// Its absolute path as the kernel's link to it (link) says, or, where the link
// is longer than the kernel reads out, as its memory map (maps) names the
// mapping of the same file; a Failure when neither says.
Result<std::string> ExecutablePath(const std::string& link = "/proc/self/exe",
                                   const std::string& maps = "/proc/self/maps");

}  // namespace rt
