#pragma once
// The program itself: its folder, its title, and how it ends.
#include <functional>
#include <string>
#include <vector>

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

// Who the program is. The program tells the run time once, at start-up, before
// anything asks: its name in titles and messages, what the desktop knows it by,
// its window icon and its built-in files.
struct Program {
    std::string title;
    std::string id;       // reverse-domain id of the desktop entry, the icon and the window class
    std::string version;  // "x.y.z"
    std::string exeName;  // the executable's name
    std::vector<std::string> iconFiles;       // the window icon's sizes, as files or ":/" resources
    std::function<void()> registerResources;  // makes the program's built-in ":/" files available
};

// Takes the program's identity and registers its built-in files; again with the
// same program changes nothing.
void Introduce(const Program& program);

// What the program said it is; empty strings until it did.
std::string Title();
std::string Id();
std::string Version();
std::string ExeName();
const std::vector<std::string>& IconFiles();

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
