#pragma once
// The program's built-in files (":/assets/..."): the start-up picture and the icons.

// Makes them available; a static library's resources are not registered on their own.
void RegisterAssets();
