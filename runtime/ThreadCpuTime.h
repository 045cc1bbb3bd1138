#pragma once
// The CPU time the calling thread has used. In a virtual machine it includes
// the host's work on the thread's page faults, which is what it is used to see.
#include <cstdint>

namespace rt {

int64_t ThreadCpuNs();

}  // namespace rt
