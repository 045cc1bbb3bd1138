#pragma once

namespace rt {

// Makes the pictures built into the program (":/assets/...") available. A static
// library's resources are not registered on their own; calling this twice is harmless.
void RegisterBuiltInResources();

}  // namespace rt
