#pragma once
// Files and folders whose names are any bytes and whose paths may be past
// PATH_MAX, made and removed one level at a time (Qt's own helpers decode names
// as UTF-8 and take whole paths, so they can do neither).
#include <string>

namespace testfiles {

// Makes the folders of an absolute path that are missing; returns an O_PATH
// handle on the last one, or -1.
int MakeFolders(const std::string& path);

// Writes a file of these bytes in an open folder; false when that fails.
bool WriteAt(int folder, const std::string& name, const std::string& bytes);

// Removes everything inside the folder, however named and however deep; the
// folder itself stays. Modes are reset on the way, so a locked folder goes too.
void EmptyFolder(const std::string& path);

}  // namespace testfiles
