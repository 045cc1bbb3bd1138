#pragma once
// The memory the system can give a picture.
#include <cstdint>

namespace rt {

// What a picture may take: the memory the system has available (MemAvailable),
// less a share kept for the rest of the desktop, an eighth of all memory but
// between 256 MB and 1 GB. Without /proc, no bound but the picture size cap
// (INT64_MAX).
int64_t MemoryForAPicture();

}  // namespace rt
