#pragma once
// Starting the program: the run time comes up, start() creates and loads the
// start-up window, and events are handled until the program ends.
#include <functional>

namespace rt {

int RunProgram(int argc, char** argv, const std::function<void()>& start);

}  // namespace rt
