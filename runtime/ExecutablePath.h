#pragma once
// Where the running executable lies.
#include <optional>
#include <string>

namespace rt {

// Its absolute path as the kernel's link to it (link) says, or, where the link
// is longer than the kernel reads out, as its memory map (maps) names the
// mapping of the same file; nothing when neither says.
std::optional<std::string> ExecutablePath(const std::string& link = "/proc/self/exe",
                                          const std::string& maps = "/proc/self/maps");

}  // namespace rt
