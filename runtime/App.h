#pragma once
// The program itself: its folder, its title, and how it ends.
#include <string>

namespace rt::App {

// Full path of the program's folder, no trailing separator.
std::string Path();
// "Tessaly Dudez".
std::string Title();

// Tests point Path elsewhere; an empty string restores the real folder.
void SetPathForTests(const std::string& path);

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
