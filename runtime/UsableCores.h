#pragma once
// How many cores this process may run on: its CPU affinity, as taskset or a
// container's limits set it, not the machine's count.
namespace rt {

int UsableCores();

}  // namespace rt
