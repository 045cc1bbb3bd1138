#pragma once
// The program itself: its folder, its title, and how it ends.
#include <string>

namespace rt::App {

// Full path of the program's folder, no trailing separator, as the bytes the
// file system has: read from the executable's own path, so a folder whose name
// is not UTF-8 or whose path is longer than PATH_MAX is found too. Never empty:
// when the program's folder cannot be found at all (no /proc), the working
// folder stands in, and PathFound says so. When the user may not write the
// program's folder (an installed program), the user's Pictures folder stands in
// for it (made if missing), or the home folder where there is none.
std::string Path();
// Whether Path is the program's own folder or the folder standing in for it.
bool PathFound();
// "Tessaly Dudez".
std::string Title();

}  // namespace rt::App

namespace rt {

// Ends the program at once, even from inside nested event loops: no further
// handler runs. Nothing of ours is left unwritten, since every save is complete
// before its handler returns.
[[noreturn]] void EndProgram();

// The path separator between a folder and a name.
constexpr char kPathSeparator = '/';

// Joins folder and name with exactly one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace rt
