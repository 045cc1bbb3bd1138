#pragma once
// Starting the program: the command line is answered, the run time comes up,
// start() creates and loads the start-up window, and events are handled until
// the program ends.
#include <functional>
#include <string>

namespace rt {

// --help and --version print to standard output and return 0; anything else on
// the command line prints the usage to standard error and returns 2. Neither
// needs a display. Without a display the program says so in one line on
// standard error and returns 1.
int RunProgram(int argc, char** argv, const std::function<void()>& start);

// The usage --help prints, in Japanese and English.
std::string Usage();

}  // namespace rt

// What the desktop knows the program by; the build sets them.
namespace rt::App {

// The reverse-domain id naming the desktop entry, the icon and the window class.
std::string Id();
// "x.y.z".
std::string Version();
// The executable's name.
std::string ExeName();

}  // namespace rt::App
