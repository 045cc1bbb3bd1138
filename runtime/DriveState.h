#pragma once
// Everything the drives remember during a run, on the user-interface thread.
#include <map>
#include <string>
#include <vector>

namespace rt {

struct Volume {
    std::string mountPath;
};

struct DriveState {
    // The mount table last read; read is false until it is.
    std::vector<Volume> table;
    bool read = false;
    // Set by the first call that needs a current drive; until then current and folders are empty.
    bool started = false;
    std::string current;                         // a mount path, of the table when it was chosen
    std::map<std::string, std::string> folders;  // drives whose current folder is not their root
};

// The run's one state, made on first use.
DriveState& DriveStateOfTheRun();

}  // namespace rt
