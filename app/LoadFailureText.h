#pragma once
// What the user reads when a picture file cannot be loaded into a slot, from the
// dialog, a drop or the command line alike: the name as the file list shows it,
// whatever bytes it holds, and the reason on the next line.
#include <string>

std::string LoadFailureText(const std::string& path, const std::string& reason);
