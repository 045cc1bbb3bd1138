#pragma once
// Starting the program: the command line is answered, the run time comes up,
// start() creates and loads the start-up window, and events are handled until
// the program ends.
#include <functional>
#include <string>
#include <vector>

#include "runtime/App.h"

namespace rt {

// --help and --version print to standard output and return 0; any other
// argument starting with "-" prints the usage to standard error and returns 2.
// Neither needs a display. Every other argument, and every one after "--", is
// a file for the program: start() gets them in order, as the bytes given.
// Without a display the program says so in one line on standard error and
// returns 1.
// The program is introduced to the run time first (App::Introduce).
int RunProgram(int argc, char** argv, const App::Program& program,
               const std::function<void(const std::vector<std::string>& files)>& start);

}  // namespace rt
